#pragma once

// Shared pieces of the fuzzer programs: a private scratch folder in memory for readers that only
// work on files, an in-memory payload source, and the checks that turn a wrong result into a
// crash the fuzzer reports.

#include "engine/CCryptedCarrier.h"
#include "engine/CarrierLayout.h"
#include "engine/EngineCallback.h"
#include "engine/Payload.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devadire::fuzz {

using Bytes = std::vector<uint8_t>;

// A folder of this process under /dev/shm (or $TMPDIR when /dev/shm is missing), made on the first
// call and removed at exit. $TMPDIR points into it, so that temporary files of the code under test
// stay inside as well.
const std::string& ScratchFolder();

// Empties the scratch folder: every run starts with nothing in it.
void ClearScratch();

// Writes `size` bytes to `name` in the scratch folder and returns the file's path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

Bytes ReadWholeFile(const std::string& path);

// Names of the entries directly inside `folder`, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

// Stops the run with a message: the fuzzer keeps the input that led here.
[[noreturn]] void Fail(const char* what);

inline void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

// An engine callback that answers every question "yes" (so that conversions run) and ignores
// the rest.
EngineCallback AnswerYes();

// A payload source over bytes held in memory.
class MemorySource final : public IPayloadSource
{
public:
    MemorySource(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    { }
    bool Read(void* bytes, size_t count) override;
    uint64_t Remaining() const override { return m_size - m_at; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A payload sink that keeps the bytes in memory.
class MemorySink final : public IPayloadSink
{
public:
    bool Write(const void* bytes, size_t count) override
    {
        const auto* first = static_cast<const uint8_t*>(bytes);
        stored.insert(stored.end(), first, first + count);
        return true;
    }
    Bytes stored;
};

// Opens `path` for reading with `password` and a stream header, as the document operations do,
// and reads the stream to its end. Returns the stream bytes; `opened` says whether Open took the
// file. Checks that the carrier never delivers more than it announced.
Bytes ReadCarrierStream(const std::string& path, const std::string& password, bool& opened);

// The layout checks and the rewrite into the plain layout of `format` for the file at `path`;
// whatever the rewrite produces must itself be plain and as long as announced.
void ExerciseCarrierLayout(const std::string& path, CarrierFormat format);

} // namespace devadire::fuzz
