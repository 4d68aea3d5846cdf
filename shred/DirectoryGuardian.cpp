#include "shred/DirectoryGuardian.h"

#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/RunOnce.h"
#include "shred/CSecureSpace.h"
#include "shred/Wiper.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace devadire {

namespace {

// The RunOnce runner splits command lines at blanks outside quotes; inside double quotes only
// \" and \\ are escapes.
std::string doubleQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The locks on guarded work files, by path, held while this process owns the files.
std::mutex s_heldFilesMutex;
std::map<std::string, platform::ExclusiveFileLock> s_heldFiles;

// A guardian entry taken from the store, and what it names.
struct PendingWork
{
    std::string name;
    std::string command;
    std::string path;
    platform::ExclusiveFileLock lock;
};

// Work folders are "VII_<number>" in the temporary folder, working copies ".VII_<random>" beside
// their carrier; nothing else is shredded without the user's word.
bool isWorkPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    std::string name = platform::fileName(path);
    const std::string prefix = SECURE_SPACE_PREFIX;
    return name.rfind(prefix, 0) == 0 || name.rfind("." + prefix, 0) == 0;
}

void putBack(platform::RegistryStore& store, const PendingWork& work)
{
    (void)store.setString(platform::Hive::LocalMachine, platform::RUN_ONCE_KEY, work.name, work.command);
}

// Bytes in the regular files at or below `path`, links not followed.
uint64_t treeSize(const std::string& path)
{
    auto status = platform::entryStatus(path, platform::FollowLinks::No);
    if (status.isError())
        return 0;
    if (status.value().kind == platform::EntryKind::RegularFile)
        return status.value().size;
    if (status.value().kind != platform::EntryKind::Folder)
        return 0;
    auto names = platform::folderEntries(path, platform::FollowLinks::No);
    if (names.isError())
        return 0;
    uint64_t total = 0;
    for (const std::string& name : names.value())
        total += treeSize(path + "/" + name);
    return total;
}

bool shredQuietly(platform::RegistryStore& store, const PendingWork& work)
{
    platform::SilentUserInterface silent;
    WipeSettings settings;
    settings.userInterface = &silent;
    if (WipePath(work.path, {}, settings))
        return true;
    putBack(store, work);
    return false;
}

// Shreds `works` in a child process. The child inherits the locks, so the work stays marked as
// owned until it is done.
bool shredInBackground(platform::RegistryStore& store, std::vector<PendingWork>& works, bool wait)
{
    auto shredAll = [&] {
        bool all = true;
        for (const PendingWork& work : works)
            all = shredQuietly(store, work) && all;
        return all;
    };
    if (platform::runInChildProcess([&] { (void)shredAll(); },
                                    wait ? platform::ProcessWait::UntilExit : platform::ProcessWait::Detach))
        return true;
    return shredAll();
}

} // namespace

std::string GuardianValueName(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    auto slash = path.find_last_of('/');
    return GUARDIAN_VALUE_PREFIX + (slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string FindWiper(const platform::RegistryStore& store)
{
    std::string folder = store.getString(platform::Hive::CurrentUser, platform::SETTINGS_KEY, EXE_DIR_ENTRY);
    if (folder.empty() || folder[0] != '/')
        return {};
    if (folder.back() != '/')
        folder += '/';
    for (const char* name : WIPER_EXECUTABLE_NAMES) {
        if (platform::isExecutableFile(folder + name))
            return folder + name;
    }
    return {};
}

std::string GuardianCommand(const std::string& wiper, const std::string& folder)
{
    // The runner finds an unquoted program whose path holds blanks by itself, so the program is
    // written as it is unless a quote in it would confuse the split.
    std::string program = wiper.find_first_of("'\"") == std::string::npos ? wiper : doubleQuoted(wiper);
    std::string argument
        = folder.empty() || folder.find_first_of(" \t'\"") != std::string::npos ? doubleQuoted(folder) : folder;
    return program + " " + argument + " " + NO_REQUEST_ARGUMENT;
}

bool GuardFolder(platform::RegistryStore& store, const std::string& folder, Guard guard)
{
    std::string name = GuardianValueName(folder);
    if (guard == Guard::Off)
        return !store.deleteValue(platform::Hive::LocalMachine, platform::RUN_ONCE_KEY, name).isError();
    std::string wiper = FindWiper(store);
    if (wiper.empty())
        return false;
    // The next start may run in any folder: the entry names the path from the root.
    const std::string absolute = !folder.empty() && folder[0] == '/' ? folder : platform::resolvedPath(folder);
    return !store
                .setString(platform::Hive::LocalMachine, platform::RUN_ONCE_KEY, name, GuardianCommand(wiper, absolute))
                .isError();
}

bool GuardFolder(const std::string& folder, Guard guard)
{
    platform::RegistryStore store = platform::RegistryStore::forCurrentUser();
    return GuardFolder(store, folder, guard);
}

bool GuardFile(platform::RegistryStore& store, const std::string& file, Guard guard)
{
    std::lock_guard<std::mutex> hold(s_heldFilesMutex);
    if (guard == Guard::Off) {
        s_heldFiles.erase(file);
        return GuardFolder(store, file, Guard::Off);
    }
    auto lock = platform::ExclusiveFileLock::tryLockEntry(file);
    if (!lock.isError())
        s_heldFiles[file] = lock.releaseValue();
    return GuardFolder(store, file, Guard::On);
}

bool GuardFile(const std::string& file, Guard guard)
{
    platform::RegistryStore store = platform::RegistryStore::forCurrentUser();
    return GuardFile(store, file, guard);
}

GuardianRunResult RunPendingGuardianEntries(platform::RegistryStore& store, const GuardianRunOptions& options)
{
    GuardianRunResult result;
    auto names = store.valueNames(platform::Hive::LocalMachine, platform::RUN_ONCE_KEY);
    if (names.isError())
        return result;
    std::vector<PendingWork> background;
    for (const std::string& name : names.value()) {
        if (name.rfind(GUARDIAN_VALUE_PREFIX, 0) != 0)
            continue;
        auto taken = store.takeString(platform::Hive::LocalMachine, platform::RUN_ONCE_KEY, name);
        if (taken.isError() || !taken.value())
            continue; // another program took it, or it cannot be changed now
        PendingWork work{name, *taken.value(), {}, {}};
        std::vector<std::string> words = platform::splitCommandLine(work.command);
        if (words.size() < 2 || !isWorkPath(words[1])) {
            putBack(store, work);
            continue;
        }
        work.path = words[1];
        auto status = platform::entryStatus(work.path, platform::FollowLinks::No);
        if (!status.isError() && status.value().kind == platform::EntryKind::Missing) {
            ++result.shredded;
            continue;
        }
        auto lock = platform::ExclusiveFileLock::tryLockEntry(work.path);
        if (lock.isError()) {
            putBack(store, work);
            ++(lock.error().code == EWOULDBLOCK ? result.inUse : result.failed);
            continue;
        }
        work.lock = lock.releaseValue();
        // The wiper locks a file itself while it overwrites it, and would find this lock (and
        // any copy a background process inherits) in its way. A dead owner cannot come back for
        // its file, so the test was enough; a folder stays locked until it is gone.
        if (!platform::isDirectory(work.path))
            work.lock.release();
        const uint64_t size = treeSize(work.path);
        if (size > options.backgroundThreshold) {
            background.push_back(std::move(work));
            continue;
        }
        if (shredQuietly(store, work))
            ++result.shredded;
        else
            ++result.failed;
    }
    if (!background.empty()) {
        if (shredInBackground(store, background, options.waitForBackground))
            result.inBackground = static_cast<int>(background.size());
        else
            result.failed += static_cast<int>(background.size());
    }
    return result;
}

GuardianRunResult RunPendingGuardianEntries(const GuardianRunOptions& options)
{
    platform::RegistryStore store = platform::RegistryStore::forCurrentUser();
    return RunPendingGuardianEntries(store, options);
}

} // namespace devadire
