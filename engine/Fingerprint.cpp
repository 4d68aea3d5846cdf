/*
 * Computes a SHA-1 fingerprint of a file, from its name and content, or of a folder tree, from
 * each entry's name and then its subtree or content, all fed into one CSha1 context in walk order.
 * ComputeFingerprint picks the file or folder case, walkFolder recurses through subfolders, and
 * hashName and hashContent feed the context. Any entry that cannot be listed, examined or read
 * discards the whole result, so a partial tree never yields a digest.
 */
#include "engine/Fingerprint.h"

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/Wipe.h"

#include <vector>

namespace devadire {

namespace {

using platform::EntryKind;
using platform::FollowLinks;

// The read size of hashContent; the buffer holding file bytes is this large and is wiped after
// use.
constexpr size_t CHUNK = 12000;
constexpr int MAX_DEPTH = 256;

void hashName(CSha1& context, const std::string& name)
{
    std::string stored = platform::toStoredText(name);
    context.Update(stored.data(), stored.size());
}

bool hashContent(CSha1& context, const std::string& path)
{
    auto file = platform::File::open(path, platform::FileMode::Read, FollowLinks::No);
    if (file.isError())
        return false;
    std::vector<uint8_t> buffer(CHUNK);
    bool ok = true;
    for (;;) {
        auto got = file.value().read(buffer.data(), buffer.size());
        if (got.isError()) {
            ok = false;
            break;
        }
        if (got.value() > 0)
            context.Update(buffer.data(), got.value());
        // A short read ends the loop, so a 24000-byte file takes reads of 12000, 12000 and then 0
        // bytes.
        if (got.value() < buffer.size())
            break; // the end of the file
    }
    // Wiped on both paths, end of file and read error, before the buffer is freed.
    WipeBuffer(buffer.data(), buffer.size());
    return ok;
}

bool walkFolder(CSha1& context, const std::string& folder, int depth)
{
    // Trees deeper than MAX_DEPTH give no fingerprint rather than recursing without bound.
    if (depth > MAX_DEPTH)
        return false;
    // The folder asked for may be reached through a link. Below it only real folders are entered: a
    // link put in the place of one after it was seen is refused, not followed.
    auto names = platform::folderEntries(folder, depth == 0 ? FollowLinks::Yes : FollowLinks::No);
    if (names.isError())
        return false;
    for (const auto& name : names.value()) {
        std::string path = folder + "/" + name;
        auto entry = platform::entryStatus(path, FollowLinks::No);
        // An entry that vanished between listing and examining fails the walk instead of hashing a
        // different tree.
        if (entry.isError() || entry.value().kind == EntryKind::Missing)
            return false;
        if (entry.value().kind == EntryKind::Folder) {
            hashName(context, name);
            if (!walkFolder(context, path, depth + 1))
                return false;
        } else if (entry.value().kind == EntryKind::RegularFile) {
            hashName(context, name);
            if (!hashContent(context, path))
                return false;
        }
        // Links, devices, sockets and pipes add nothing.
    }
    return true;
}

} // namespace

std::optional<Sha1Digest> ComputeFingerprint(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::string trimmed = path;
    // Trailing slashes are dropped so fileName and the "/" joins see a plain path; "docs//"
    // becomes "docs", and "/" stays "/".
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    auto entry = platform::entryStatus(trimmed, FollowLinks::Yes);
    if (entry.isError())
        return std::nullopt;
    CSha1 context;
    if (entry.value().kind == EntryKind::RegularFile) {
        // Only the last path component is hashed, so the same file under another folder gives the
        // same digest.
        hashName(context, platform::fileName(trimmed));
        if (!hashContent(context, trimmed))
            return std::nullopt;
    } else if (entry.value().kind == EntryKind::Folder) {
        if (!walkFolder(context, trimmed, 0))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    context.Final();
    return context.Digest();
}

std::string FingerprintDisplay(const Sha1Digest& digest)
{
    // The first 10 digest bytes form the first line and the last 10 the second.
    return HexText(digest.data(), 10, HexCase::Upper, " ") + "\r\n"
        + HexText(digest.data() + 10, 10, HexCase::Upper, " ");
}

} // namespace devadire
