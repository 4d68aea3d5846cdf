/*
 * Copies files between the user's folders and a working folder, in both directions. Both first
 * list a tree with collect, which records each folder before its contents and skips links and
 * special files, then create the folders and copy each regular file through copyFile, which copies
 * the bytes and afterwards the times and read-only state. Import refuses a name clash before
 * copying anything; export checks every destination entry before the first write and places each
 * file by renaming a temporary one beside it.
 */
#include "document/WorkFolderFiles.h"

#include "document/DirectOperations.h"

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Wipe.h"

#include <cerrno>
#include <cstdint>
#include <set>
#include <vector>

namespace devadire {

using platform::EntryKind;
using platform::File;
using platform::FileMode;
using platform::FollowLinks;

namespace {

constexpr size_t COPY_BUFFER = 1 << 16;

struct TreeEntry
{
    std::string relative; // '/' between names
    bool folder = false;
};

// Everything below `root`, folders before their contents, names in byte order. Links and special
// files are reported in `skipped` and not entered.
ErrorOr<void> collect(const std::string& root, const std::string& relative, std::vector<TreeEntry>& entries,
                      std::vector<std::string>& skipped)
{
    // `relative` is empty only in the top call, where `here` is the root itself.
    std::string here = relative.empty() ? root : root + "/" + relative;
    auto names = platform::folderEntries(here, FollowLinks::No);
    if (names.isError())
        return names.error();
    for (const auto& name : names.value()) {
        std::string child = relative.empty() ? name : relative + "/" + name;
        auto status = platform::entryStatus(root + "/" + child, FollowLinks::No);
        if (status.isError())
            return status.error();
        switch (status.value().kind) {
        // The folder enters the list before its contents, so a later pass can create it before the
        // files inside it.
        case EntryKind::Folder: {
            entries.push_back({child, true});
            auto inner = collect(root, child, entries, skipped);
            if (inner.isError())
                return inner;
            break;
        }
        case EntryKind::RegularFile:
            entries.push_back({child, false});
            break;
        case EntryKind::Missing:
            break; // gone in the meantime
        // Links, FIFOs, sockets and devices are neither entered nor copied; their full path is
        // handed back to the caller.
        default:
            skipped.push_back(root + "/" + child);
            break;
        }
    }
    return {};
}

// The copy buffer holds plain text of the protected files: wiped when it goes.
struct CopyBuffer
{
    // 64 KiB, wiped by the destructor on every return path, an early error included.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(COPY_BUFFER);
    ~CopyBuffer() { WipeBuffer(bytes.data(), bytes.size()); }
};

// Copies the bytes, then the times and the read-only state, of one regular file to `to`: a new
// file (`targetMode` CreateExclusive) or an empty one that was reserved for it (ReadWrite).
ErrorOr<uint64_t> copyFile(const std::string& from, const std::string& to, FollowLinks followSource,
                           FileMode targetMode)
{
    auto source = File::open(from, FileMode::Read, followSource);
    if (source.isError())
        return source.error();
    // The target is never opened through a link.
    auto target = File::open(to, targetMode, FollowLinks::No);
    if (target.isError())
        return target.error();
    CopyBuffer buffer;
    uint64_t copied = 0;
    for (;;) {
        auto got = source.value().read(buffer.bytes.data(), buffer.bytes.size());
        if (got.isError())
            return got.error();
        // A read of zero bytes is the end of the source.
        if (got.value() == 0)
            break;
        auto put = target.value().write(buffer.bytes.data(), got.value());
        if (put.isError())
            return put.error();
        copied += got.value();
    }
    // Times are set only after the last write and the close, since a write would move the
    // modification time again; a failed close fails the copy.
    auto closed = target.value().close();
    if (closed.isError())
        return closed.error();
    auto status = platform::getStatus(source.value().path());
    // When the source's status cannot be read the bytes still count as copied, only without times
    // or read-only state.
    if (!status.isError()) {
        (void)platform::setTimes(to, status.value().accessTime, status.value().modificationTime, FollowLinks::No);
        // Read-only is applied last, as mode 0400, after all bytes were written.
        if (status.value().attributes & platform::ATTRIBUTE_READ_ONLY)
            (void)platform::setPermissions(to, 0400, FollowLinks::No);
    }
    return copied;
}

// Makes `path` a folder unless it is one; a link or file in its place is an error.
ErrorOr<void> ensureFolder(const std::string& path, uint32_t mode)
{
    auto status = platform::entryStatus(path, FollowLinks::No);
    if (status.isError())
        return status.error();
    if (status.value().kind == EntryKind::Folder)
        return {};
    if (status.value().kind != EntryKind::Missing)
        return Error{EEXIST, path + " exists and is not a folder"};
    return platform::createFolder(path, mode);
}

} // namespace

ErrorOr<CopyTotals> ImportIntoFolder(const std::vector<std::string>& sources, const std::string& folder,
                                     const CopyProgress& progress)
{
    CopyTotals totals;
    auto roots = RootsForSources(sources);
    if (roots.isError())
        return roots.error();
    std::vector<std::string> trimmedSources;
    for (const auto& root : roots.value()) {
        // Every root is checked before the first copy, so a clash leaves `folder` untouched.
        if (platform::exists(folder + "/" + root.storedName))
            return Error{EEXIST, folder + "/" + root.storedName + " exists already"};
        trimmedSources.push_back(root.path);
    }

    for (const auto& trimmed : trimmedSources) {
        std::string name = platform::fileName(trimmed);
        if (platform::isRegularFile(trimmed)) {
            // A cancel takes effect at the next file; files already copied stay in `folder`.
            if (progress && !progress(trimmed))
                return Error{ECANCELED, "cancelled"};
            auto copied = copyFile(trimmed, folder + "/" + name, FollowLinks::Yes, FileMode::CreateExclusive);
            if (copied.isError())
                return copied.error();
            ++totals.files;
            totals.bytes += copied.value();
            continue;
        }
        std::vector<TreeEntry> entries;
        // The whole tree is listed before its folder is made, so a listing error creates nothing
        // under this name.
        auto walked = collect(trimmed, "", entries, totals.skipped);
        if (walked.isError())
            return walked.error();
        auto made = platform::createFolder(folder + "/" + name, 0700);
        if (made.isError())
            return made.error();
        for (const auto& entry : entries) {
            std::string to = folder + "/" + name + "/" + entry.relative;
            if (entry.folder) {
                auto inner = platform::createFolder(to, 0700);
                if (inner.isError())
                    return inner.error();
                continue;
            }
            std::string from = trimmed + "/" + entry.relative;
            if (progress && !progress(from))
                return Error{ECANCELED, "cancelled"};
            // Inside a tree no link is followed; only the source root itself was followed above.
            auto copied = copyFile(from, to, FollowLinks::No, FileMode::CreateExclusive);
            if (copied.isError())
                return copied.error();
            ++totals.files;
            totals.bytes += copied.value();
        }
    }
    return totals;
}

ErrorOr<CopyTotals> ExportFolder(const std::string& folder, const std::string& destination,
                                 const ExportOptions& options, const CopyProgress& progress)
{
    CopyTotals totals;
    std::vector<TreeEntry> entries;
    auto walked = collect(folder, "", entries, totals.skipped);
    if (walked.isError())
        return walked.error();

    // Everything that stands in the way is found before the first byte is written.
    for (const auto& entry : entries) {
        // Checked without following links, so a link at the destination counts as something in the
        // way.
        auto status = platform::entryStatus(destination + "/" + entry.relative, FollowLinks::No);
        if (status.isError())
            return status.error();
        EntryKind kind = status.value().kind;
        if (kind == EntryKind::Missing)
            continue;
        if (entry.folder && kind != EntryKind::Folder)
            return Error{EEXIST, destination + "/" + entry.relative + " exists and is not a folder"};
        // A file may replace only a regular file, and only with `overwrite`; a folder where a file
        // goes is always refused.
        if (!entry.folder && (kind != EntryKind::RegularFile || !options.overwrite))
            return Error{EEXIST, destination + "/" + entry.relative + " exists already"};
    }

    // An existing destination folder is used as it is; a link or file in its place is an error.
    auto made = ensureFolder(destination, 0700);
    if (made.isError())
        return made.error();
    for (const auto& entry : entries) {
        std::string to = destination + "/" + entry.relative;
        if (entry.folder) {
            auto inner = ensureFolder(to, 0700);
            if (inner.isError())
                return inner.error();
            continue;
        }
        if (progress && !progress(to))
            return Error{ECANCELED, "cancelled"};
        // The temporary file lies in the target's own folder, so the rename below stays within
        // that folder.
        auto temporary = platform::createTemporaryFile(platform::parentFolder(to), ".devadire-");
        if (temporary.isError())
            return temporary.error();
        // ReadWrite, since the temporary file already exists and is empty.
        auto copied = copyFile(folder + "/" + entry.relative, temporary.value(), FollowLinks::No, FileMode::ReadWrite);
        if (!copied.isError()) {
            // Without `overwrite`, renameNoReplace refuses an entry that appeared after the check
            // above instead of replacing it.
            auto placed = options.overwrite ? platform::renameFile(temporary.value(), to)
                                            : platform::renameNoReplace(temporary.value(), to);
            if (placed.isError())
                copied = placed.error();
        }
        // On any failure the temporary file is removed; files already placed stay where they are.
        if (copied.isError()) {
            (void)platform::removeFile(temporary.value());
            return copied.error();
        }
        ++totals.files;
        totals.bytes += copied.value();
    }
    return totals;
}

} // namespace devadire
