/*
 * Decides whether a path must never be shredded, words that refusal in English or German, and
 * lists the files under a path that have more than one hard link. ShredProtectionOf resolves the
 * path, then compares it with the root, a fixed list of top-level system folders, the home folder
 * and the folders above it, and the temporary folder, taking the first match. ShredRefusalText
 * takes that verdict and returns an empty text for None. FilesWithOtherNames walks the tree on its
 * own, without following links, and shares no state with the checks.
 */
#include "shred/ShredSafety.h"

#include "platform/FileSystem.h"

#include <algorithm>

namespace devadire {

using platform::EntryKind;
using platform::FollowLinks;

namespace {

// Folders directly below "/" that belong to the system, or hold everybody's files.
constexpr const char* SYSTEM_FOLDERS[] = {
    "/bin", "/boot", "/dev",  "/etc", "/home", "/lib",  "/lib32", "/lib64", "/libx32", "/lost+found", "/media", "/mnt",
    "/opt", "/proc", "/root", "/run", "/sbin", "/snap", "/srv",   "/sys",   "/tmp",    "/usr",        "/var",
};

// An empty input stays empty, so an unset HOME gives "" and the home checks are skipped. Trailing
// '/' is dropped after resolving, keeping a lone "/", so results compare equal to the plain
// entries of SYSTEM_FOLDERS.
std::string resolved(const std::string& path)
{
    if (path.empty())
        return path;
    std::string result = platform::resolvedPath(path);
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

// This is true only for a strict descendant. "/home" contains "/home/ann", but not "/homework"
// (the next character is 'w') and not "/home" itself. For "/", any longer path counts.
bool contains(const std::string& folder, const std::string& path)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
        && (folder == "/" || path[folder.size()] == '/');
}

// The walk is depth first, in the order folderEntries returns names. Entries that cannot be read
// are skipped without an error. Links and special files are neither followed nor listed.
void collectLinkedFiles(const std::string& path, std::vector<std::string>& found)
{
    auto status = platform::entryStatus(path, FollowLinks::No);
    if (status.isError())
        return;
    if (status.value().kind == EntryKind::RegularFile) {
        if (status.value().linkCount > 1)
            found.push_back(path);
        return;
    }
    if (status.value().kind != EntryKind::Folder)
        return;
    auto names = platform::folderEntries(path, FollowLinks::No);
    if (names.isError())
        return;
    for (const std::string& name : names.value())
        collectLinkedFiles(path == "/" ? "/" + name : path + "/" + name, found);
}

} // namespace

// The order decides the verdict. With HOME=/home/ann, "/home" matches the system list before the
// home checks and so gives SystemFolder. With HOME=/data/ann, "/data" gives HoldsHomeFolder.
ShredProtection ShredProtectionOf(const std::string& path)
{
    const std::string target = resolved(path);
    if (target == "/")
        return ShredProtection::RootFolder;
    if (std::find(std::begin(SYSTEM_FOLDERS), std::end(SYSTEM_FOLDERS), target) != std::end(SYSTEM_FOLDERS))
        return ShredProtection::SystemFolder;
    const std::string home = resolved(platform::environmentValue("HOME"));
    // A relative or empty HOME protects nothing.
    if (!home.empty() && home[0] == '/') {
        if (target == home)
            return ShredProtection::HomeFolder;
        // The arguments are in this order because the question is whether home lies below target.
        if (contains(target, home))
            return ShredProtection::HoldsHomeFolder;
    }
    // Only the temporary folder itself is refused; entries inside it give None.
    if (target == resolved(platform::temporaryFolder()))
        return ShredProtection::TemporaryFolder;
    return ShredProtection::None;
}

std::string ShredRefusalText(ShredProtection protection, platform::Language language, const std::string& path)
{
    const bool german = language == platform::Language::German;
    std::string what;
    switch (protection) {
    case ShredProtection::None:
        return {};
    case ShredProtection::RootFolder:
        what = german ? "das ist der Stammordner des Systems" : "it is the root folder of the system";
        break;
    case ShredProtection::SystemFolder:
        what = german ? "das ist ein Ordner des Systems" : "it is a folder of the system";
        break;
    case ShredProtection::HomeFolder:
        what = german ? "das ist Ihr persönlicher Ordner" : "it is your home folder";
        break;
    case ShredProtection::HoldsHomeFolder:
        what = german ? "Ihr persönlicher Ordner liegt darin" : "your home folder is inside it";
        break;
    case ShredProtection::TemporaryFolder:
        what = german ? "das ist der Ordner für temporäre Dateien" : "it is the folder for temporary files";
        break;
    }
    if (german)
        return path + " wird nicht vernichtet: " + what + ". Nichts wurde verändert.";
    return "Refusing to shred " + path + ": " + what + ". Nothing was changed.";
}

std::vector<std::string> FilesWithOtherNames(const std::string& path)
{
    std::vector<std::string> found;
    // Trimming trailing '/' keeps the reported paths free of "//". "/" stays as it is.
    std::string start = path;
    while (start.size() > 1 && start.back() == '/')
        start.pop_back();
    collectLinkedFiles(start, found);
    return found;
}

} // namespace devadire
