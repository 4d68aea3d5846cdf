#pragma once

#include "platform/ErrorOr.h"
#include "platform/File.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devadire::platform {

// The steps of an atomic write, in order.
enum class AtomicWriteStep {
    CreateTemporary, // a new file beside the target, mode 0600, created exclusively
    WriteContent, // the caller's content
    SyncFile, // the content forced to the disk
    CloseFile,
    SetPermissions, // the old target's permission bits (a new target stays private)
    Rename, // over the target
    SyncFolder, // the rename forced to the disk
};

struct AtomicWriteOptions
{
    // Called before each step; an error it returns fails the write at that step as if the step
    // itself had failed. For tests that need a failure part-way; empty otherwise.
    std::function<ErrorOr<void>(AtomicWriteStep)> beforeStep;
};

// Writes a file so that it appears complete or not at all: the content goes into a temporary file
// in the target's folder, which is synced, renamed over `path` and the folder synced in turn. An
// existing file keeps its permission bits (a new one is private to its owner); a symbolic link
// is followed, so the file it points to is replaced. A folder as `path` is refused. A failure
// before the rename removes the temporary file and leaves `path` as it was; a failure of the
// folder's sync after it is reported, with the new content already in place.
ErrorOr<void> writeFileAtomically(const std::string& path, const std::function<ErrorOr<void>(File& file)>& writeContent,
                                  const AtomicWriteOptions& options = {});

// The same with the whole content at hand.
ErrorOr<void> writeFileAtomically(const std::string& path, const std::string& content,
                                  const AtomicWriteOptions& options = {});

// Collects small writes into large ones.
class BufferedFileWriter
{
public:
    explicit BufferedFileWriter(File& file, size_t capacity = 1 << 18);
    ErrorOr<void> write(const void* bytes, size_t count);
    ErrorOr<void> flush();

private:
    File& m_file;
    std::vector<uint8_t> m_buffer;
    size_t m_used = 0;
};

} // namespace devadire::platform
