/*
 * Replaces a file through a temporary file beside it. writeFileAtomically finds the real target
 * and its permission bits, claims a private temporary name in the target's folder, reopens that
 * name without following links and lets the caller write. It then syncs, closes, copies the mode,
 * renames over the target and syncs the folder. The optional beforeStep hook runs ahead of each
 * stage so that any one of them can be made to fail. BufferedFileWriter sits in front of a File
 * and writes only when its buffer fills or flush is called.
 */
#include "platform/AtomicFile.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace devadire::platform {

namespace {

// The temporary file's name starts with a dot so that it stays out of listings while it exists.
constexpr const char* TEMPORARY_PREFIX = ".VII_";

ErrorOr<void> syncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Error::fromErrno("open " + folder, errno);
    int synced = ::fsync(fd);
    // errno is kept before close, which may overwrite it.
    int saved = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the rename is then as durable as they make it.
    if (synced != 0 && saved != EINVAL && saved != EROFS)
        return Error::fromErrno("fsync " + folder, saved);
    return {};
}

} // namespace

ErrorOr<void> writeFileAtomically(const std::string& path, const std::function<ErrorOr<void>(File& file)>& writeContent,
                                  const AtomicWriteOptions& options)
{
    // Every stage passes through this hook; an error it returns goes back to the caller exactly as
    // a failure of the stage itself would.
    auto step = [&](AtomicWriteStep which) -> ErrorOr<void> {
        if (options.beforeStep)
            return options.beforeStep(which);
        return {};
    };

    // Without an existing target the name is used as given and the temporary keeps its private
    // 0600 mode. An existing target is resolved to its real path, so the file a link points to is
    // replaced, and it supplies its permission bits. A dangling link passes exists() but fails
    // getStatus().
    std::string target = path;
    uint32_t mode = 0600;
    if (exists(path)) {
        auto status = getStatus(path);
        if (status.isError())
            return status.error();
        if (status.value().isDirectory)
            return Error::fromErrno("write " + path, EISDIR);
        target = status.value().fullName;
        mode = status.value().mode;
    }
    const std::string folder = parentFolder(target);

    if (auto failed = step(AtomicWriteStep::CreateTemporary); failed.isError())
        return failed;
    // Only the name survives: the descriptor from the exclusive creation is closed again before
    // this returns.
    auto temporary = createTemporaryFile(folder, TEMPORARY_PREFIX);
    if (temporary.isError())
        return temporary.error();
    const std::string temporaryPath = temporary.releaseValue();

    auto written = [&]() -> ErrorOr<void> {
        // Reopened without following links, so only a regular file standing under the temporary
        // name is accepted.
        auto opened = File::open(temporaryPath, FileMode::ReadWrite, FollowLinks::No);
        if (opened.isError())
            return opened.error();
        File& file = opened.value();
        if (auto failed = step(AtomicWriteStep::WriteContent); failed.isError())
            return failed;
        if (auto content = writeContent(file); content.isError())
            return content;
        if (auto failed = step(AtomicWriteStep::SyncFile); failed.isError())
            return failed;
        if (auto synced = file.sync(); synced.isError())
            return synced;
        if (auto failed = step(AtomicWriteStep::CloseFile); failed.isError())
            return failed;
        if (auto closed = file.close(); closed.isError())
            return closed;
        if (auto failed = step(AtomicWriteStep::SetPermissions); failed.isError())
            return failed;
        // The temporary was created as 0600, so the call is needed only for other modes; an old
        // target with 0644, for example, gets 0644 here.
        if (mode != 0600) {
            if (auto permitted = setPermissions(temporaryPath, mode, FollowLinks::No); permitted.isError())
                return permitted;
        }
        if (auto failed = step(AtomicWriteStep::Rename); failed.isError())
            return failed;
        return renameFile(temporaryPath, target);
    }();
    // Any failure up to and including the rename removes the temporary; an error from that removal
    // is ignored so that the first error is reported. `file` has already closed its descriptor
    // when the lambda returned.
    if (written.isError()) {
        (void)removeFile(temporaryPath);
        return written;
    }
    // From here the target already holds the new content; a failure is still reported.
    if (auto failed = step(AtomicWriteStep::SyncFolder); failed.isError())
        return failed;
    return syncFolder(folder);
}

ErrorOr<void> writeFileAtomically(const std::string& path, const std::string& content,
                                  const AtomicWriteOptions& options)
{
    return writeFileAtomically(
        path, [&](File& file) { return file.write(content.data(), content.size()); }, options);
}

BufferedFileWriter::BufferedFileWriter(File& file, size_t capacity)
    : m_file(file)
    , m_buffer(capacity)
{ }

// Bytes still buffered reach the file only through flush. Example with capacity 4 and 3 bytes
// buffered: writing 5 bytes copies 1, flushes the full 4, then copies the other 4 and returns with
// them still buffered.
ErrorOr<void> BufferedFileWriter::write(const void* bytes, size_t count)
{
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        if (m_used == m_buffer.size()) {
            if (auto flushed = flush(); flushed.isError())
                return flushed;
        }
        size_t piece = std::min(count, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, from, piece);
        m_used += piece;
        from += piece;
        count -= piece;
    }
    return {};
}

ErrorOr<void> BufferedFileWriter::flush()
{
    if (m_used == 0)
        return {};
    auto written = m_file.write(m_buffer.data(), m_used);
    // Reset even when the write fails, so the bytes of a failed flush are dropped, not retried.
    m_used = 0;
    return written;
}

} // namespace devadire::platform
