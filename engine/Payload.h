#pragma once

#include "platform/File.h"
#include "values/CValueNode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devadire {

// The payload that a document stores in the engine's stream: a sequence of records, each
// introduced by a signed 32-bit marker (little-endian).
//   1       the node tree as one archive record
//   2       one file of the working folder: relative path (counted string, '\' between names),
//           creation, modification and access time (signed 32-bit seconds since 1970), size
//           (unsigned 32-bit), attribute byte, then ceil(size / 10000) zlib pieces, each an
//           unsigned 32-bit length and that many compressed bytes
//   3..80   and negative: unknown to this version; a 32-bit length and that many bytes, skipped
//   0       end of payload
//   > 80    damage
inline constexpr int32_t RECORD_END = 0;
inline constexpr int32_t RECORD_TREE = 1;
inline constexpr int32_t RECORD_FILE = 2;
inline constexpr int32_t RECORD_LAST_KNOWN = 80;
inline constexpr size_t PIECE_SIZE = 10000;
inline constexpr size_t PIECE_BUFFER_SIZE = 11000;

class IPayloadSink
{
public:
    virtual ~IPayloadSink() = default;
    // False when the bytes could not be stored; the payload then fails as a whole.
    virtual bool Write(const void* bytes, size_t count) = 0;
};

class IPayloadSource
{
public:
    virtual ~IPayloadSource() = default;
    // Fills `count` bytes; false when the stream ends or fails before.
    virtual bool Read(void* bytes, size_t count) = 0;
    // Bytes left in the stream: no record may claim more.
    virtual uint64_t Remaining() const = 0;
};

// Only adds up lengths: the dry run that finds the payload length before anything is written.
class CountingSink final : public IPayloadSink
{
public:
    bool Write(const void*, size_t count) override
    {
        m_count += count;
        return true;
    }
    uint64_t Count() const { return m_count; }

private:
    uint64_t m_count = 0;
};

enum class PayloadStatus {
    Ok,
    SourceUnreadable, // a file of the working folder cannot be read, or changed while it was read
    FileTooLarge, // a file of 4 GiB or more: its size does not fit the 32-bit field
    WriteFailed, // the sink refused bytes
    Damaged, // the payload is not one this program wrote
    CannotCreate, // a file or folder of the working folder cannot be created
    NotReadBack, // the file written does not read back as what was written
};

struct PayloadOutcome
{
    PayloadStatus status = PayloadStatus::Ok;
    std::string detail; // the path or field concerned, for messages and logs
    uint64_t bytesIn = 0; // uncompressed file bytes
    uint64_t bytesOut = 0; // compressed file bytes
    uint64_t files = 0; // file records written or read
    std::vector<std::string> skipped; // links and special files met while writing, not stored
};

// Called between pieces so that a user interface stays responsive.
using PumpMessages = std::function<void()>;

// One file or folder that a payload stores: `path` on the disk, stored under `storedName` ('\'
// between names). An empty stored name stores a folder's contents at the top of the payload.
struct PayloadRoot
{
    std::string path;
    std::string storedName;
};

// Writes marker 1 and the tree, a file record for every regular file of the roots (a folder's
// names in byte order, depth first; symbolic links below a root are not followed and not stored;
// empty folders leave no trace), and marker 0. A root itself may be reached through a link. A
// file that is not the size it had when its record began, when its last piece was read, fails
// the payload: nothing is stored cut short or with bytes its record does not count.
PayloadOutcome WritePayload(IPayloadSink& sink, const CValueNode& tree, const std::vector<PayloadRoot>& roots,
                            const PumpMessages& pump = {});

// Every file below `workFolder`, stored with paths relative to it.
PayloadOutcome WritePayload(IPayloadSink& sink, const CValueNode& tree, const std::string& workFolder,
                            const PumpMessages& pump = {});

// A file record as stored: what a listing shows without writing the file anywhere.
struct StoredFile
{
    std::string path; // '/' between names
    int32_t creationTime = 0; // seconds since 1970
    int32_t modificationTime = 0;
    int32_t accessTime = 0;
    uint32_t size = 0;
    uint8_t attributes = 0;
};

// Where a reader puts the files it restores. The stored path has been checked already: its names
// are neither empty, "." nor "..", and it holds no drive letter or NUL byte.
class IFilePlacement
{
public:
    virtual ~IFilePlacement() = default;
    // Opens a new, empty file for `names` (the stored path split at its separators) into `file`;
    // `shownPath` names it in messages. A failure outcome ends the read.
    virtual PayloadOutcome Begin(const std::vector<std::string>& names, platform::File& file, std::string& shownPath)
        = 0;
    // The file was written completely and is still open as `file`: give it the stored times and
    // attributes.
    virtual void Finish(const StoredFile& record, platform::File& file) = 0;
};

// Reads records until marker 0, restoring the files through `placement` and the tree into `tree`.
// A stored path that is absolute, holds "..", a drive letter, an empty name or a NUL byte makes
// the whole payload damaged.
PayloadOutcome ReadPayload(IPayloadSource& source, CValueNode& tree, IFilePlacement& placement,
                           const PumpMessages& pump = {});

// Restores below `workFolder` (which must exist) with the stored times and read-only attribute.
// Nothing is written outside `workFolder`, and never through a link.
PayloadOutcome ReadPayload(IPayloadSource& source, CValueNode& tree, const std::string& workFolder,
                           const PumpMessages& pump = {});

// Reads the payload as ReadPayload does, with the same checks (every piece is inflated), but
// writes nothing: the stored files are described in `files`, in payload order.
PayloadOutcome ListPayload(IPayloadSource& source, CValueNode& tree, std::vector<StoredFile>& files,
                           const PumpMessages& pump = {});

} // namespace devadire
