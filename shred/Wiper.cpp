/*
 * Shreds one path, choosing the work from its status read without following links. Folders go to
 * WipeFolder. A regular file goes through CWipeFile's Prepare, Wipe and Finish. A link or special
 * file is renamed and unlinked without being written. WipeFolder works in two passes:
 * wipeFilesBelow wipes every non-folder depth first and stops at the first failure, then
 * collectFolders lists the folders children-first and removeFolder renames and removes each one.
 * Each public entry first refuses protected paths with an error box, and removals are reported
 * through settings.removed when it is set.
 */
#include "shred/Wiper.h"

#include "platform/FileSystem.h"
#include "platform/TerminalText.h"
#include "shred/CWipeFile.h"
#include "shred/ShredSafety.h"
#include "shred/WiperMessages.h"

#include <sys/stat.h>
#include <vector>

namespace devadire {

using platform::EntryKind;
using platform::FollowLinks;

namespace {

std::string withoutTrailingSlashes(std::string path)
{
    // Keeps at least one character: "/tmp/x//" becomes "/tmp/x", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string childPath(const std::string& folder, const std::string& name)
{
    // Avoids a doubled slash under the root: ("/", "a") gives "/a", and ("/tmp", "a") gives
    // "/tmp/a".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

void show(const WipeSettings& settings, WiperMessage message, const std::string& path)
{
    ShowWiperMessage(settings.ui(), settings.language, message, path);
}

void tellRemoved(const WipeSettings& settings, const std::string& path, RemovedEntry kind)
{
    if (settings.removed)
        settings.removed(path, kind);
}

// A symbolic link or special file: nothing of its own to overwrite, and whatever it points to
// is not part of what is being shredded. Its name goes, like every other name.
bool removeUnwritten(const std::string& path, const WipeSettings& settings)
{
    // The unlink removes the random name, not the original one. If either the rename or the unlink
    // fails, DeletionFailed is shown for the original path and nothing is reported as removed.
    auto renamed = platform::renameToRandomName(path, MEANINGLESS_NAME_PREFIX);
    if (renamed.isError() || platform::removeFile(renamed.value()).isError()) {
        show(settings, WiperMessage::DeletionFailed, path);
        return false;
    }
    // Special files are reported with the Link kind as well.
    tellRemoved(settings, path, RemovedEntry::Link);
    return true;
}

// Anything but a folder: a regular file is wiped, a link or special file removed.
bool wipeEntry(const std::string& path, const WipeProgress& progress, const WipeSettings& settings)
{
    // A status that cannot be read falls through to CWipeFile, so a missing path is left to its
    // Prepare to handle.
    auto status = platform::entryStatus(path, FollowLinks::No);
    if (!status.isError()
        && (status.value().kind == EntryKind::SymbolicLink || status.value().kind == EntryKind::Other))
        return removeUnwritten(path, settings);
    CWipeFile file(settings);
    // Short-circuit order: Wipe runs only after a successful Prepare, and Finish only after a
    // successful Wipe.
    return file.Prepare(path, progress) && file.Wipe() && file.Finish();
}

bool wipeFilesBelow(const std::string& folder, const WipeProgress& progress, const WipeSettings& settings)
{
    // Because links are not followed, a link to a folder is never descended. A path that is not a
    // folder, or has no readable status, fails without a message; WipeFolder shows one.
    auto status = platform::entryStatus(folder, FollowLinks::No);
    if (status.isError() || status.value().kind != EntryKind::Folder)
        return false;
    // The owner must be able to list the folder and rename and delete what is in it.
    if (platform::addPermissions(folder, status.value().mode, S_IRWXU).isError())
        return false;
    // The listing comes after the owner's permissions were widened, since an unreadable or
    // unsearchable folder could not be listed or have its children renamed.
    auto names = platform::folderEntries(folder, FollowLinks::No);
    if (names.isError())
        return false;
    // The first failing child ends the walk. Earlier entries stay wiped and later ones are left as
    // they are.
    for (const std::string& name : names.value()) {
        std::string child = childPath(folder, name);
        auto childStatus = platform::entryStatus(child, FollowLinks::No);
        if (childStatus.isError())
            return false;
        // Subfolders are recursed into rather than handed to wipeEntry, so the stack depth follows
        // the depth of the tree.
        if (childStatus.value().kind == EntryKind::Folder) {
            if (!wipeFilesBelow(child, progress, settings))
                return false;
            continue;
        }
        // Events are pumped before each non-folder entry so the interface keeps answering during a
        // long walk.
        settings.ui().pumpMessages();
        if (!wipeEntry(child, progress, settings))
            return false;
    }
    return true;
}

// Every folder of the tree after all of its subfolders, `folder` last.
bool collectFolders(const std::string& folder, std::vector<std::string>& folders, const WipeSettings& settings)
{
    // A folder that cannot be listed stops the collection, and no folder at all is removed.
    auto names = platform::folderEntries(folder, FollowLinks::No);
    if (names.isError()) {
        show(settings, WiperMessage::FolderNotRemoved, folder);
        return false;
    }
    for (const std::string& name : names.value()) {
        std::string child = childPath(folder, name);
        auto childStatus = platform::entryStatus(child, FollowLinks::No);
        // A child whose status cannot be read is skipped here, whereas wipeFilesBelow fails on it.
        if (!childStatus.isError() && childStatus.value().kind == EntryKind::Folder) {
            if (!collectFolders(child, folders, settings))
                return false;
        }
    }
    // Pushed after its subfolders, so for top/a/b the list is top/a/b, then top/a, then top, and
    // each rmdir meets an already emptied folder.
    folders.push_back(folder);
    return true;
}

bool removeFolder(const std::string& folder, const WipeSettings& settings)
{
    // Every failure below shows FolderNotRemoved under the original name.
    auto fail = [&] {
        show(settings, WiperMessage::FolderNotRemoved, folder);
        return false;
    };
    auto status = platform::entryStatus(folder, FollowLinks::No);
    if (status.isError() || status.value().kind != EntryKind::Folder)
        return fail();
    if (platform::addPermissions(folder, status.value().mode, S_IRWXU).isError())
        return fail();
    // Renaming before the rmdir means a successful removal leaves no trace of the original name in
    // the parent.
    auto renamed = platform::renameToRandomName(folder, MEANINGLESS_NAME_PREFIX);
    if (renamed.isError())
        return fail();
    if (platform::removeFolder(renamed.value()).isError()) {
        // Something arrived in it. It goes back under its own name, where the user and the
        // directory guardian (which knows only that name) can find it again.
        (void)platform::renameNoReplace(renamed.value(), folder);
        // The result of the rename back is ignored, so if it fails the folder keeps its random
        // name.
        return fail();
    }
    // Reported under the original path, not the random one.
    tellRemoved(settings, folder, RemovedEntry::Folder);
    return true;
}

// The root folder, the system's folders and the user's home are never shredded, whoever asks.
bool refusedAsProtected(const std::string& path, const WipeSettings& settings)
{
    // Returns true for "refused", after an error box with the escaped path.
    ShredProtection protection = ShredProtectionOf(path);
    if (protection == ShredProtection::None)
        return false;
    settings.ui().messageBox(ShredRefusalText(protection, settings.language, platform::EscapeForTerminal(path)),
                             platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return true;
}

} // namespace

bool WipePath(const std::string& path, const WipeProgress& progress, const WipeSettings& settings)
{
    // An empty path fails without any message. Protection is judged on the path as given, before
    // trailing slashes are trimmed.
    if (path.empty() || refusedAsProtected(path, settings))
        return false;
    std::string target = withoutTrailingSlashes(path);
    auto status = platform::entryStatus(target, FollowLinks::No);
    // A status error, as for a missing path, leads to WipeFile rather than WipeFolder.
    if (!status.isError() && status.value().kind == EntryKind::Folder)
        return WipeFolder(target, progress, settings);
    return WipeFile(target, progress, settings);
}

bool WipeQuietly(const std::string& path)
{
    // Passes an empty progress and relies on the default settings.
    return WipePath(path, {});
}

bool WipeFile(const std::string& path, const WipeProgress& progress, const WipeSettings& settings)
{
    // Checked here too because WipeFile is also called directly, not only through WipePath.
    if (refusedAsProtected(path, settings))
        return false;
    settings.ui().pumpMessages();
    std::string target = withoutTrailingSlashes(path);
    auto status = platform::entryStatus(target, FollowLinks::No);
    // A folder passed here goes back to WipePath, which sends it on to WipeFolder, so the two
    // calls do not loop.
    if (!status.isError() && status.value().kind == EntryKind::Folder)
        return WipePath(target, progress, settings);
    return wipeEntry(target, progress, settings);
}

bool WipeFolder(const std::string& path, const WipeProgress& progress, const WipeSettings& settings)
{
    if (refusedAsProtected(path, settings))
        return false;
    std::string top = withoutTrailingSlashes(path);
    // Any failure in the file pass shows FolderNotShredded for the top folder only, and then no
    // folder is removed.
    if (!wipeFilesBelow(top, progress, settings)) {
        show(settings, WiperMessage::FolderNotShredded, top);
        return false;
    }
    std::vector<std::string> folders;
    // collectFolders shows its own message on failure.
    if (!collectFolders(top, folders, settings))
        return false;
    // Stops at the first folder that cannot be removed; the folders after it in the list, its
    // parents among them, stay.
    for (const std::string& folder : folders) {
        if (!removeFolder(folder, settings))
            return false;
    }
    return true;
}

} // namespace devadire
