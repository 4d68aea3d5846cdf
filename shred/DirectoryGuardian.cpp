#include "shred/DirectoryGuardian.h"

#include "platform/FileSystem.h"
#include "platform/RunOnce.h"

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
    return !store.setString(platform::Hive::LocalMachine, platform::RUN_ONCE_KEY, name, GuardianCommand(wiper, folder))
                .isError();
}

bool GuardFolder(const std::string& folder, Guard guard)
{
    platform::RegistryStore store = platform::RegistryStore::forCurrentUser();
    return GuardFolder(store, folder, guard);
}

} // namespace devadire
