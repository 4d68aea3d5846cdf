/*
 * Computes a SHA-1 fingerprint of a file or of a folder tree. For a file, the hash covers its own
 * name, converted by toStoredText, followed by its bytes. For a folder, walkFolder feeds each
 * subfolder and each regular file in sorted name order: the name first, then the subfolder's
 * contents or the file's bytes. The top folder's own name is not hashed. Any failure to open, read
 * or stat gives no fingerprint at all rather than a partial one.
 */
#include "passwords/Fingerprint.h"

#include "platform/TextCodec.h"
#include "platform/Wipe.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace devadire {

namespace {

// The read size in bytes. It affects memory use only, since hashing in pieces gives the same
// digest as hashing the content in one piece.
constexpr size_t CHUNK = 12000;
// Nesting deeper than this makes the walk fail, and then the whole fingerprint is absent.
constexpr int MAX_DEPTH = 256;

void hashName(CSha1& context, const std::string& name)
{
    std::string stored = platform::toStoredText(name);
    context.Update(stored.data(), stored.size());
}

bool hashContent(CSha1& context, const std::string& path)
{
    // With O_NOFOLLOW, a symbolic link as the last path component fails to open, and hashContent
    // then returns false.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    std::vector<uint8_t> buffer(CHUNK);
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        context.Update(buffer.data(), static_cast<size_t>(got));
    }
    // The buffer held file content, so it is wiped before it is freed.
    WipeBuffer(buffer.data(), buffer.size());
    ::close(fd);
    return ok;
}

bool walkFolder(CSha1& context, const std::string& folder, int depth)
{
    if (depth > MAX_DEPTH)
        return false;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end()); // byte order: reproducible on every file system
    for (const auto& name : names) {
        std::string path = folder + "/" + name;
        struct stat st
        {
        };
        // lstat does not follow links, so a link inside the tree is seen as a link and skipped,
        // not hashed as its target.
        if (::lstat(path.c_str(), &st) != 0)
            return false;
        if (S_ISDIR(st.st_mode)) {
            hashName(context, name);
            if (!walkFolder(context, path, depth + 1))
                return false;
        } else if (S_ISREG(st.st_mode)) {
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
    // Trailing slashes are removed so that the name after the last slash is the real name. For
    // example, "/data/notes//" becomes "/data/notes", while "/" is kept as it is.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    struct stat st
    {
    };
    if (::stat(trimmed.c_str(), &st) != 0)
        return std::nullopt;
    CSha1 context;
    if (S_ISREG(st.st_mode)) {
        auto slash = trimmed.find_last_of('/');
        hashName(context, slash == std::string::npos ? trimmed : trimmed.substr(slash + 1));
        if (!hashContent(context, trimmed))
            return std::nullopt;
    } else if (S_ISDIR(st.st_mode)) {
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
    // The 20 digest bytes are shown as two lines of ten uppercase hex pairs, with the lines
    // separated by CR LF.
    return HexText(digest.data(), 10, HexCase::Upper, " ") + "\r\n"
        + HexText(digest.data() + 10, 10, HexCase::Upper, " ");
}

} // namespace devadire
