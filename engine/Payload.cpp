#include "engine/Payload.h"

#include "engine/LittleEndian.h"
#include "engine/OrderedPool.h"
#include "engine/PieceCodec.h"
#include "engine/StoredNames.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/Wipe.h"
#include "values/CArchiveReader.h"
#include "values/CArchiveWriter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace devadire {

namespace {

using platform::EntryKind;
using platform::File;
using platform::FileMode;
using platform::FollowLinks;

constexpr size_t TREE_COPY_PIECE = 100;
constexpr size_t SKIP_PORTION = 5000;
constexpr int MAX_FOLDER_DEPTH = 256;

// A buffer that is wiped when it goes away: file contents are plaintext.
struct WipedBuffer
{
    explicit WipedBuffer(size_t size)
        : bytes(size)
    { }
    ~WipedBuffer() { WipeBuffer(bytes.data(), bytes.size()); }
    std::vector<uint8_t> bytes;
};

int32_t clampTime(int64_t seconds)
{
    return static_cast<int32_t>(std::clamp<int64_t>(seconds, INT32_MIN, INT32_MAX));
}

// What a worker hands back: the bytes to store or restore next, in order. They may be plain
// text (or compressed plain text): wiped when they go.
struct Chunk
{
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    size_t length = 0;
    size_t counted = 0; // compressed file bytes, for the totals
    bool ok = true;

    explicit Chunk(size_t size = 0)
        // Not cleared first: only the `length` bytes written into it are ever read.
        : bytes(size ? std::unique_ptr<uint8_t[]>(new uint8_t[size]) : nullptr)
        , capacity(size)
    { }
    Chunk(Chunk&&) = default;
    Chunk& operator=(Chunk&&) = default;
    ~Chunk()
    {
        if (bytes)
            WipeBuffer(bytes.get(), capacity);
    }
};

// Jobs queued, running or waiting to be written, per worker thread. A deep queue keeps the
// workers busy when pieces differ in cost (zeros pack fast, text slowly) and lets them run
// without sleeping between jobs; 8 per thread hold about a megabyte and a half per thread.
constexpr size_t JOBS_IN_FLIGHT_PER_THREAD = 8;
// Pieces of one file packed by one job when writing. Handing a job to a worker and taking its
// result back costs a wake-up of the other thread; at 10000 bytes a job that cost was a sixth of
// the writing thread's time.
constexpr size_t PIECES_PER_JOB = 8;

PayloadOutcome failure(PayloadStatus status, std::string detail)
{
    PayloadOutcome outcome;
    outcome.status = status;
    outcome.detail = std::move(detail);
    return outcome;
}

// ---- Writing ----------------------------------------------------------------------------------

// Pieces are compressed on worker threads; everything reaches the sink in payload order, from
// the calling thread.
class PayloadWriter
{
public:
    PayloadWriter(IPayloadSink& sink, const PumpMessages& pump)
        : m_sink(sink)
        , m_pump(pump)
    { }
    ~PayloadWriter() { WipeString(m_pending); }

    // Writes out every chunk still on its way and what waits for the next; false when a chunk
    // failed or the sink refused bytes.
    bool Drain()
    {
        while (!m_pool.Empty()) {
            if (!Store(m_pool.Next()))
                return false;
        }
        bool stored = m_pending.empty() || m_sink.Write(m_pending.data(), m_pending.size());
        WipeString(m_pending);
        m_pending.clear();
        if (!stored)
            m_failure = failure(PayloadStatus::WriteFailed, "file records");
        return stored;
    }

    bool WriteMarker(int32_t marker)
    {
        uint8_t bytes[4];
        writeLe32(bytes, static_cast<uint32_t>(marker));
        return m_sink.Write(bytes, 4);
    }

    PayloadOutcome WriteTree(const CValueNode& tree)
    {
        CArchiveWriter archive;
        tree.Store(archive);
        const auto& bytes = archive.Bytes();
        if (!WriteMarker(RECORD_TREE))
            return failure(PayloadStatus::WriteFailed, "tree");
        for (size_t at = 0; at < bytes.size(); at += TREE_COPY_PIECE) {
            uint8_t piece[TREE_COPY_PIECE];
            size_t count = std::min(TREE_COPY_PIECE, bytes.size() - at);
            std::copy_n(bytes.data() + at, count, piece);
            bool stored = m_sink.Write(piece, count);
            WipeBuffer(piece, sizeof piece);
            if (!stored)
                return failure(PayloadStatus::WriteFailed, "tree");
        }
        return {};
    }

    PayloadOutcome WriteRoot(const PayloadRoot& root)
    {
        // A root may be reached through a link: the user named it.
        auto entry = platform::entryStatus(root.path, FollowLinks::Yes);
        if (entry.isError() || entry.value().kind == EntryKind::Missing)
            return failure(PayloadStatus::SourceUnreadable, root.path);
        if (entry.value().kind == EntryKind::Folder)
            return WriteFolder(root.path, root.storedName, 0);
        if (entry.value().kind == EntryKind::RegularFile && !root.storedName.empty())
            return WriteFile(root.path, root.storedName, FollowLinks::Yes);
        m_skipped.push_back(root.path);
        return {};
    }

    PayloadOutcome WriteFolder(const std::string& folder, const std::string& relative, int depth)
    {
        if (depth > MAX_FOLDER_DEPTH)
            return failure(PayloadStatus::SourceUnreadable, folder);
        // The root itself may be reached through a link. Below it only real folders are entered: a
        // link put in the place of one after it was seen is refused, not followed.
        auto names = platform::folderEntries(folder, depth == 0 ? FollowLinks::Yes : FollowLinks::No);
        if (names.isError())
            return failure(PayloadStatus::SourceUnreadable, folder);
        for (const auto& name : names.value()) {
            std::string path = folder + "/" + name;
            std::string storedName = relative.empty() ? name : relative + "\\" + name;
            auto entry = platform::entryStatus(path, FollowLinks::No);
            if (entry.isError() || entry.value().kind == EntryKind::Missing)
                return failure(PayloadStatus::SourceUnreadable, path);
            PayloadOutcome outcome;
            if (entry.value().kind == EntryKind::Folder)
                outcome = WriteFolder(path, storedName, depth + 1);
            else if (entry.value().kind == EntryKind::RegularFile)
                outcome = WriteFile(path, storedName, FollowLinks::No);
            else
                m_skipped.push_back(path); // links and special files: nothing outside the folder gets in
            if (outcome.status != PayloadStatus::Ok)
                return outcome;
        }
        return {};
    }

    uint64_t BytesIn() const { return m_bytesIn; }
    uint64_t BytesOut() const { return m_bytesOut; }
    uint64_t Files() const { return m_files; }
    std::vector<std::string> TakeSkipped() { return std::move(m_skipped); }
    const PayloadOutcome& Failure() const { return m_failure; }

private:
    PayloadOutcome WriteFile(const std::string& path, const std::string& relative, FollowLinks follow)
    {
        auto opened = File::open(path, FileMode::Read, follow);
        if (opened.isError())
            return failure(PayloadStatus::SourceUnreadable, path);
        File& file = opened.value();
        auto fileLength = file.length();
        if (fileLength.isError())
            return failure(PayloadStatus::SourceUnreadable, path);
        if (fileLength.value() > 0xFFFFFFFFull)
            return failure(PayloadStatus::FileTooLarge, path);
        auto status = platform::getStatus(file.path());
        if (status.isError())
            return failure(PayloadStatus::SourceUnreadable, path);

        std::string storedPath = platform::toStoredText(relative);
        CArchiveWriter record;
        uint8_t marker[4];
        writeLe32(marker, static_cast<uint32_t>(RECORD_FILE));
        record.WriteBytes(marker, 4);
        record.WriteCountedString(storedPath.data(), storedPath.size());
        uint8_t header[17];
        writeLe32(header, static_cast<uint32_t>(clampTime(status.value().creationTime.seconds)));
        writeLe32(header + 4, static_cast<uint32_t>(clampTime(status.value().modificationTime.seconds)));
        writeLe32(header + 8, static_cast<uint32_t>(clampTime(status.value().accessTime.seconds)));
        writeLe32(header + 12, static_cast<uint32_t>(fileLength.value()));
        header[16] = status.value().attributes;
        record.WriteBytes(header, sizeof header);
        // The record's head goes out in front of the next piece: no job of its own.
        m_pending.append(reinterpret_cast<const char*>(record.Bytes().data()), record.Bytes().size());

        // Pieces are read one at a time, with the pump before and after each, and handed to the
        // workers PIECES_PER_JOB at a time. Each piece is still its own zlib stream, so the bytes
        // are those of one job per piece.
        uint64_t left = fileLength.value();
        std::shared_ptr<Chunk> batch;
        while (left > 0) {
            if (m_pump)
                m_pump();
            size_t want = static_cast<size_t>(std::min<uint64_t>(PIECE_SIZE, left));
            if (!batch)
                batch = std::make_shared<Chunk>(
                    static_cast<size_t>(std::min<uint64_t>(PIECES_PER_JOB * PIECE_SIZE, left)));
            auto got = file.read(batch->bytes.get() + batch->length, want);
            if (got.isError() || got.value() != want)
                return failure(PayloadStatus::SourceUnreadable, path); // shrank while being read
            batch->length += want;
            m_bytesIn += want;
            left -= want;
            if (batch->length == batch->capacity) {
                auto prefix = std::make_shared<SecretString>(std::move(m_pending));
                m_pending.clear();
                // Each piece is stored as its 4-byte length and the zlib stream, after what
                // waited for the first one.
                if (!Emit([plain = std::move(batch), prefix]() { return PackPieces(prefix->str(), *plain); }, path))
                    return Failed(path);
                batch.reset();
            }
            if (m_pump)
                m_pump();
        }
        // A file that grew while it was read would be stored cut short: refused.
        uint8_t probe = 0;
        auto beyond = file.read(&probe, 1);
        if (beyond.isError() || beyond.value() != 0)
            return failure(PayloadStatus::SourceUnreadable, path);
        ++m_files;
        return {};
    }

    static Chunk PackPieces(const std::string& before, const Chunk& plain)
    {
        const size_t pieces = (plain.length + PIECE_SIZE - 1) / PIECE_SIZE;
        Chunk packed(before.size() + pieces * (4 + PIECE_BUFFER_SIZE));
        std::copy(before.begin(), before.end(), packed.bytes.get());
        uint8_t* at = packed.bytes.get() + before.size();
        for (size_t offset = 0; offset < plain.length; offset += PIECE_SIZE) {
            const size_t count = std::min(PIECE_SIZE, plain.length - offset);
            PieceOutcome outcome = CompressPiece(plain.bytes.get() + offset, count, at + 4, PIECE_BUFFER_SIZE);
            if (!outcome) {
                packed.ok = false;
                break;
            }
            writeLe32(at, static_cast<uint32_t>(outcome.length));
            at += 4 + outcome.length;
            packed.counted += outcome.length;
        }
        packed.length = static_cast<size_t>(at - packed.bytes.get());
        return packed;
    }

    // Queues a job whose chunk goes to the sink after every chunk queued before it.
    template <typename Job> bool Emit(Job job, const std::string& path)
    {
        if (m_pool.Full() && !Store(m_pool.Next()))
            return false;
        m_pool.Submit(std::move(job));
        m_paths.push_back(path);
        return true;
    }

    bool Store(Chunk chunk)
    {
        std::string path = std::move(m_paths.front());
        m_paths.pop_front();
        if (!chunk.ok) {
            m_failure = failure(PayloadStatus::SourceUnreadable, path);
            return false;
        }
        if (!m_sink.Write(chunk.bytes.get(), chunk.length)) {
            m_failure = failure(PayloadStatus::WriteFailed, path);
            return false;
        }
        m_bytesOut += chunk.counted;
        return true;
    }

    PayloadOutcome Failed(const std::string& path)
    {
        return m_failure.status != PayloadStatus::Ok ? m_failure : failure(PayloadStatus::WriteFailed, path);
    }

    IPayloadSink& m_sink;
    const PumpMessages& m_pump;
    uint64_t m_bytesIn = 0;
    uint64_t m_bytesOut = 0;
    uint64_t m_files = 0;
    std::vector<std::string> m_skipped;
    PayloadOutcome m_failure;
    std::string m_pending; // bytes that go out in front of the next chunk
    std::deque<std::string> m_paths; // the file of each chunk on its way, for messages
    OrderedPool<Chunk> m_pool{
        0,
        JOBS_IN_FLIGHT_PER_THREAD*
            WorkerThreads::HardwareThreads()}; // last: its threads end before the members they use go
};

// ---- Reading ----------------------------------------------------------------------------------

// A stored relative path as a path below the working folder, or nothing when it could point
// anywhere else.
std::optional<std::vector<std::string>> safeComponents(const std::string& stored)
{
    if (stored.empty() || stored.find('\0') != std::string::npos)
        return std::nullopt;
    std::string path = platform::fromStoredText(stored);
    std::vector<std::string> components;
    size_t start = 0;
    for (;;) {
        size_t end = path.find_first_of("\\/", start);
        std::string component = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (component.empty() || component == "." || component == "..")
            return std::nullopt;
        bool driveLetter = components.empty() && component.size() >= 2 && component[1] == ':'
            && ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
        if (driveLetter)
            return std::nullopt;
        components.push_back(component);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return components;
}

class PayloadReader
{
public:
    PayloadReader(IPayloadSource& source, const PumpMessages& pump)
        : m_source(source)
        , m_pump(pump)
    { }

    bool ReadInt32(int32_t& value)
    {
        uint8_t bytes[4];
        if (!m_source.Read(bytes, 4))
            return false;
        value = static_cast<int32_t>(readLe32(bytes));
        return true;
    }

    bool ReadUInt32(uint32_t& value)
    {
        int32_t signedValue = 0;
        if (!ReadInt32(signedValue))
            return false;
        value = static_cast<uint32_t>(signedValue);
        return true;
    }

    PayloadOutcome ReadTree(CValueNode& tree)
    {
        // One archive record: type, tag, size, then `size` bytes.
        WipedBuffer head(8);
        if (!m_source.Read(head.bytes.data(), 8))
            return failure(PayloadStatus::Damaged, "tree record");
        uint32_t size = readLe32(head.bytes.data() + 4);
        if (size > m_source.Remaining())
            return failure(PayloadStatus::Damaged, "tree record size");
        WipedBuffer record(8 + size);
        std::copy_n(head.bytes.data(), 8, record.bytes.data());
        if (!m_source.Read(record.bytes.data() + 8, size))
            return failure(PayloadStatus::Damaged, "tree record");
        CArchiveReader archive(record.bytes);
        CValueNode loaded;
        if (loaded.Load(archive).isError() || !archive.AtEnd() || !loaded.IsValidNode())
            return failure(PayloadStatus::Damaged, "tree");
        loaded.SetModified(false);
        tree = std::move(loaded);
        return {};
    }

    PayloadOutcome SkipRecord()
    {
        uint32_t length = 0;
        if (!ReadUInt32(length) || length > m_source.Remaining())
            return failure(PayloadStatus::Damaged, "unknown record");
        uint8_t portion[SKIP_PORTION];
        while (length > 0) {
            if (m_pump)
                m_pump();
            size_t count = std::min<size_t>(SKIP_PORTION, length);
            if (!m_source.Read(portion, count))
                return failure(PayloadStatus::Damaged, "unknown record");
            length -= static_cast<uint32_t>(count);
        }
        WipeBuffer(portion, sizeof portion);
        return {};
    }

    // Reads one file record. With a placement the file is restored through it; without one
    // (listing) its pieces are only checked and the record is added to `listed`.
    PayloadOutcome ReadFile(IFilePlacement* placement, std::vector<StoredFile>* listed)
    {
        std::string stored;
        if (!ReadCountedString(stored))
            return failure(PayloadStatus::Damaged, "file path");
        auto components = safeComponents(stored);
        if (!components)
            return failure(PayloadStatus::Damaged, "file path");
        StoredFile file;
        for (size_t index = 0; index < components->size(); ++index)
            file.path += (index ? "/" : "") + (*components)[index];
        // Checked the same way whether the files are restored or only listed, so that a listing
        // fails where restoring would.
        if (!m_paths.Add(*components))
            return failure(PayloadStatus::Damaged, file.path);

        File created;
        std::string path = file.path;
        if (placement) {
            PayloadOutcome begun = placement->Begin(*components, created, path);
            if (begun.status != PayloadStatus::Ok)
                return begun;
        }

        uint8_t header[17];
        if (!m_source.Read(header, sizeof header))
            return failure(PayloadStatus::Damaged, path);
        file.creationTime = static_cast<int32_t>(readLe32(header));
        file.modificationTime = static_cast<int32_t>(readLe32(header + 4));
        file.accessTime = static_cast<int32_t>(readLe32(header + 8));
        file.size = readLe32(header + 12);
        file.attributes = header[16];

        if (!placement) {
            PayloadOutcome outcome = ReadPieces(nullptr, file.size, file.path);
            if (outcome.status == PayloadStatus::Ok)
                listed->push_back(std::move(file));
            return outcome;
        }

        PayloadOutcome outcome = ReadPieces(&created, file.size, path);
        if (outcome.status == PayloadStatus::Ok)
            placement->Finish(file, created);
        bool closed = !created.close().isError();
        if (outcome.status == PayloadStatus::Ok && !closed)
            outcome = failure(PayloadStatus::CannotCreate, path);
        if (outcome.status != PayloadStatus::Ok)
            return outcome;
        ++m_files;
        return {};
    }

    uint64_t BytesIn() const { return m_bytesIn; }
    uint64_t BytesOut() const { return m_bytesOut; }
    uint64_t Files() const { return m_files; }

private:
    // The stored paths met so far: a path twice, a file where a folder of another path is, or a
    // name longer than a file system takes is not a payload this program writes.
    class StoredPaths
    {
    public:
        bool Add(const std::vector<std::string>& components)
        {
            std::string path;
            for (size_t index = 0; index < components.size(); ++index) {
                if (components[index].size() > STORED_NAME_COMPONENT_LIMIT)
                    return false;
                path += (index ? "/" : "") + components[index];
                bool last = index + 1 == components.size();
                if (m_files.count(path) != 0 || (last && m_folders.count(path) != 0))
                    return false;
                if (!last)
                    m_folders.insert(path);
            }
            m_files.insert(path);
            return true;
        }

    private:
        std::set<std::string> m_files;
        std::set<std::string> m_folders;
    };

    bool ReadCountedString(std::string& text)
    {
        uint8_t first = 0;
        if (!m_source.Read(&first, 1))
            return false;
        uint64_t length = first;
        if (first == 0xFF) {
            uint8_t wide[2];
            if (!m_source.Read(wide, 2))
                return false;
            length = uint32_t(wide[0]) | uint32_t(wide[1]) << 8;
            if (length == 0xFFFE)
                return false; // a wide-character marker never stands in a path
            if (length == 0xFFFF) {
                uint32_t longLength = 0;
                if (!ReadUInt32(longLength))
                    return false;
                length = longLength;
            }
        }
        if (length > STORED_PATH_LIMIT || length > m_source.Remaining())
            return false;
        text.assign(static_cast<size_t>(length), '\0');
        return length == 0 || m_source.Read(text.data(), text.size());
    }

    // Inflates the pieces of a file of `size` bytes into `file`, or only checks them without one.
    // The pieces are inflated on worker threads, up to PIECES_PER_JOB in one job; they are read
    // and written here, in order. A piece gives at most PIECE_SIZE bytes, so a piece is read only
    // when the ones on their way cannot complete the file even at full size: nothing beyond the
    // file's own pieces is read.
    PayloadOutcome ReadPieces(File* file, uint32_t size, const std::string& path)
    {
        if (size == 0)
            return {};
        // A file of one piece is inflated here: handing it to a worker would cost more.
        if (size <= PIECE_SIZE) {
            std::shared_ptr<Chunk> packed;
            if (PayloadOutcome read = ReadPiece(packed, 1, path); read.status != PayloadStatus::Ok)
                return read;
            uint64_t written = 0;
            if (PayloadStatus placed = Place(InflatePieces(*packed), file, size, written); placed != PayloadStatus::Ok)
                return failure(placed, path);
            return {};
        }
        uint64_t written = 0;
        size_t piecesOnTheirWay = 0; // read, not yet written out
        std::deque<size_t> jobPieces; // the pieces of each job submitted, oldest first
        std::shared_ptr<Chunk> batch; // pieces read for the next job
        size_t batchPieces = 0;
        size_t batchRoom = 0; // pieces the batch was made for: no more than the file can still have
        auto mayRead = [&] { return written + uint64_t(piecesOnTheirWay) * PIECE_SIZE < size; };
        while (written < size || piecesOnTheirWay > 0) {
            if (mayRead() && jobPieces.size() < m_pool.Window()) {
                if (!batch) {
                    const uint64_t open = size - written - uint64_t(piecesOnTheirWay) * PIECE_SIZE;
                    batchRoom
                        = static_cast<size_t>(std::min<uint64_t>(PIECES_PER_JOB, (open + PIECE_SIZE - 1) / PIECE_SIZE));
                }
                if (PayloadOutcome read = ReadPiece(batch, batchRoom, path); read.status != PayloadStatus::Ok)
                    return read;
                ++piecesOnTheirWay;
                ++batchPieces;
                if (batchPieces < batchRoom && mayRead())
                    continue;
            }
            if (batch && !m_pool.Full()) {
                m_pool.Submit([packed = std::move(batch)]() { return InflatePieces(*packed); });
                batch.reset();
                jobPieces.push_back(batchPieces);
                batchPieces = 0;
                continue;
            }
            piecesOnTheirWay -= jobPieces.front();
            jobPieces.pop_front();
            if (PayloadStatus placed = Place(m_pool.Next(), file, size, written); placed != PayloadStatus::Ok)
                return failure(placed, path);
        }
        return {};
    }

    // Reads one piece, its length and its stream, onto the end of `packed` (made when empty, with
    // room for `room` pieces).
    PayloadOutcome ReadPiece(std::shared_ptr<Chunk>& packed, size_t room, const std::string& path)
    {
        if (m_pump)
            m_pump();
        uint32_t length = 0;
        if (!ReadUInt32(length) || length == 0 || length > PIECE_BUFFER_SIZE)
            return failure(PayloadStatus::Damaged, path);
        if (!packed)
            packed = std::make_shared<Chunk>(room * (4 + PIECE_BUFFER_SIZE));
        uint8_t* at = packed->bytes.get() + packed->length;
        writeLe32(at, length);
        if (!m_source.Read(at + 4, length))
            return failure(PayloadStatus::Damaged, path);
        packed->length += 4 + length;
        m_bytesOut += length;
        return {};
    }

    // Inflates pieces laid out as ReadPiece gathers them into one chunk of plain bytes; a damaged
    // or empty piece fails the whole chunk.
    static Chunk InflatePieces(const Chunk& packed)
    {
        size_t pieces = 0;
        for (size_t at = 0; at < packed.length; at += 4 + readLe32(packed.bytes.get() + at))
            ++pieces;
        // Sized for what it holds: every chunk is wiped over its whole size when it goes.
        Chunk plain(pieces * PIECE_SIZE);
        size_t at = 0;
        while (at < packed.length) {
            const uint32_t length = readLe32(packed.bytes.get() + at);
            PieceOutcome outcome = InflatePiece(packed.bytes.get() + at + 4, length, plain.bytes.get() + plain.length,
                                                std::min(PIECE_SIZE, plain.capacity - plain.length));
            if (!outcome || outcome.length == 0) {
                plain.ok = false;
                break;
            }
            plain.length += outcome.length;
            at += 4 + length;
        }
        return plain;
    }

    // Writes an inflated piece of a file of `size` bytes: Damaged when it cannot be part of it.
    PayloadStatus Place(const Chunk& plain, File* file, uint32_t size, uint64_t& written)
    {
        if (!plain.ok || plain.length == 0 || written + plain.length > size)
            return PayloadStatus::Damaged;
        if (file && file->write(plain.bytes.get(), plain.length).isError())
            return PayloadStatus::CannotCreate;
        written += plain.length;
        m_bytesIn += plain.length;
        return PayloadStatus::Ok;
    }

    IPayloadSource& m_source;
    const PumpMessages& m_pump;
    uint64_t m_bytesIn = 0;
    uint64_t m_bytesOut = 0;
    uint64_t m_files = 0;
    StoredPaths m_paths;
    OrderedPool<Chunk> m_pool{
        0,
        JOBS_IN_FLIGHT_PER_THREAD*
            WorkerThreads::HardwareThreads()}; // last: its threads end before the members they use go
};

// Files go straight below a working folder: missing folders are made, nothing existing is
// replaced and no link is followed.
class WorkFolderPlacement final : public IFilePlacement
{
public:
    explicit WorkFolderPlacement(const std::string& folder)
        : m_folder(folder)
    { }

    PayloadOutcome Begin(const std::vector<std::string>& names, File& file, std::string& shownPath) override
    {
        std::string path = m_folder;
        for (size_t index = 0; index + 1 < names.size(); ++index) {
            path += "/" + names[index];
            auto entry = platform::entryStatus(path, FollowLinks::No);
            if (!entry.isError() && entry.value().kind != EntryKind::Missing) {
                if (entry.value().kind != EntryKind::Folder)
                    return failure(PayloadStatus::Damaged, "file path");
            } else if (platform::createFolder(path, 0700).isError()) {
                return failure(PayloadStatus::CannotCreate, path);
            }
        }
        path += "/" + names.back();
        shownPath = path;
        auto created = File::open(path, FileMode::CreateExclusive, FollowLinks::No);
        if (created.isError()) {
            // The same path twice, or a file where a folder must go: not something we wrote.
            return failure(created.error().code == EEXIST ? PayloadStatus::Damaged : PayloadStatus::CannotCreate, path);
        }
        file = created.releaseValue();
        return {};
    }

    void Finish(const StoredFile& record, File& file) override
    {
        (void)file.setTimes(platform::FileTime{record.accessTime, 0}, platform::FileTime{record.modificationTime, 0});
        if (record.attributes & platform::ATTRIBUTE_READ_ONLY)
            (void)file.setPermissions(0400);
    }

private:
    const std::string& m_folder;
};

} // namespace

PayloadOutcome WritePayload(IPayloadSink& sink, const CValueNode& tree, const std::vector<PayloadRoot>& roots,
                            const PumpMessages& pump)
{
    PayloadWriter writer(sink, pump);
    PayloadOutcome outcome = writer.WriteTree(tree);
    for (size_t index = 0; index < roots.size() && outcome.status == PayloadStatus::Ok; ++index)
        outcome = writer.WriteRoot(roots[index]);
    if (outcome.status == PayloadStatus::Ok && !writer.Drain())
        outcome = writer.Failure();
    if (outcome.status == PayloadStatus::Ok && !writer.WriteMarker(RECORD_END))
        outcome = failure(PayloadStatus::WriteFailed, "end marker");
    outcome.bytesIn = writer.BytesIn();
    outcome.bytesOut = writer.BytesOut();
    outcome.files = writer.Files();
    outcome.skipped = writer.TakeSkipped();
    return outcome;
}

PayloadOutcome WritePayload(IPayloadSink& sink, const CValueNode& tree, const std::string& workFolder,
                            const PumpMessages& pump)
{
    return WritePayload(sink, tree, std::vector<PayloadRoot>{{workFolder, ""}}, pump);
}

namespace {

PayloadOutcome readRecords(IPayloadSource& source, CValueNode& tree, IFilePlacement* placement,
                           std::vector<StoredFile>* listed, const PumpMessages& pump)
{
    PayloadReader reader(source, pump);
    PayloadOutcome outcome;
    for (;;) {
        int32_t marker = 0;
        if (!reader.ReadInt32(marker)) {
            outcome = failure(PayloadStatus::Damaged, "the payload ends before its end marker");
            break;
        }
        if (marker == RECORD_END)
            break;
        if (marker == RECORD_TREE)
            outcome = reader.ReadTree(tree);
        else if (marker == RECORD_FILE)
            outcome = reader.ReadFile(placement, listed);
        else if (marker > RECORD_LAST_KNOWN)
            outcome = failure(PayloadStatus::Damaged, "record marker " + std::to_string(marker));
        else
            outcome = reader.SkipRecord();
        if (outcome.status != PayloadStatus::Ok)
            break;
    }
    outcome.bytesIn = reader.BytesIn();
    outcome.bytesOut = reader.BytesOut();
    outcome.files = reader.Files();
    return outcome;
}

} // namespace

PayloadOutcome ReadPayload(IPayloadSource& source, CValueNode& tree, IFilePlacement& placement,
                           const PumpMessages& pump)
{
    return readRecords(source, tree, &placement, nullptr, pump);
}

PayloadOutcome ReadPayload(IPayloadSource& source, CValueNode& tree, const std::string& workFolder,
                           const PumpMessages& pump)
{
    WorkFolderPlacement placement(workFolder);
    return readRecords(source, tree, &placement, nullptr, pump);
}

PayloadOutcome ListPayload(IPayloadSource& source, CValueNode& tree, std::vector<StoredFile>& files,
                           const PumpMessages& pump)
{
    files.clear();
    return readRecords(source, tree, nullptr, &files, pump);
}

} // namespace devadire
