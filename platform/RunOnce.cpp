/*
 * Reads and runs the run-once commands kept under RUN_ONCE_KEY in a RegistryStore hive. It also
 * builds the XDG autostart desktop entry, and its path, that start the runner at login.
 * RunOnceEntries only lists the commands. ExecuteRunOnceEntries takes each value out of the store
 * before running it and collects one outcome per name it tries. The autostart text passes each
 * argument through execArgument and then the whole Exec value through desktopString, in that
 * order, because the desktop-entry string escapes apply on top of the Exec quoting.
 */
#include "platform/RunOnce.h"

#include "platform/Environment.h"

#include <cerrno>

namespace devadire::platform {

namespace {

// One Exec argument: quoted when it holds a reserved character, with '"', '`', '$' and '\'
// escaped inside the quotes; '%' doubled so it is not read as a field code.
std::string execArgument(const std::string& argument)
{
    static const char RESERVED[] = " \t\n\"'\\><~|&;$*?#()`";
    // An empty argument is quoted too, so it survives as an empty word instead of vanishing;
    // sizeof minus one keeps the array's terminating null out of the searched set.
    bool quote = argument.empty() || argument.find_first_of(RESERVED, 0, sizeof RESERVED - 1) != std::string::npos;
    std::string out;
    if (quote)
        out += '"';
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    if (quote)
        out += '"';
    return out;
}

// The escapes of a desktop-entry string value, applied over the whole Exec value.
std::string desktopString(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

ErrorOr<std::vector<RunOnceEntry>> RunOnceEntries(const RegistryStore& store, Hive hive)
{
    std::vector<RunOnceEntry> entries;
    auto names = store.valueNames(hive, RUN_ONCE_KEY);
    if (names.isError()) {
        // A hive without the key has nothing to run, so ENOENT gives an empty list instead of an
        // error; any other read error is passed up.
        if (names.error().code == ENOENT)
            return entries;
        return names.error();
    }
    for (const std::string& name : names.value()) {
        auto command = store.findString(hive, RUN_ONCE_KEY, name);
        if (command.isError())
            return command.error();
        // An empty result means the name holds no string data, and that name is skipped rather
        // than listed.
        if (command.value())
            entries.push_back(RunOnceEntry{name, *command.value()});
    }
    return entries;
}

ErrorOr<std::vector<RunOnceOutcome>> ExecuteRunOnceEntries(RegistryStore& store, Hive hive)
{
    auto names = store.valueNames(hive, RUN_ONCE_KEY);
    if (names.isError()) {
        if (names.error().code == ENOENT)
            return std::vector<RunOnceOutcome>();
        return names.error();
    }
    std::vector<RunOnceOutcome> outcomes;
    // Each name gets its own outcome, so a failure to take one entry does not stop the others from
    // running.
    for (const std::string& name : names.value()) {
        RunOnceOutcome outcome;
        outcome.entry.name = name;
        auto taken = store.takeString(hive, RUN_ONCE_KEY, name);
        if (taken.isError()) {
            // Without removing it first the command could run again; leave it for the next start.
            outcome.process.errorText = "not run, its entry could not be removed: " + taken.error().message;
            outcomes.push_back(std::move(outcome));
            continue;
        }
        if (!taken.value())
            continue; // another runner took it, or it is not a command
        outcome.entry.command = std::move(*taken.value());
        // The call blocks until the command exits, so a later entry never starts before an earlier
        // one ends.
        outcome.process = runCommandLine(outcome.entry.command, ProcessWait::UntilExit);
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

std::string RunOnceAutostartEntry(const std::string& program, const std::vector<std::string>& arguments)
{
    // Example: the argument a"b is quoted and escaped to "a\"b", and desktopString then doubles
    // that backslash, so the file holds "a\\"b".
    std::string exec = execArgument(program);
    for (const std::string& argument : arguments)
        exec += ' ' + execArgument(argument);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Devadire II RunOnce\n"
           "Comment=Runs the commands Devadire II left for the next start\n"
           "Exec="
        + desktopString(exec)
        + "\n"
          "Terminal=false\n"
          "NoDisplay=true\n"
          "X-GNOME-Autostart-enabled=true\n";
}

std::string RunOnceAutostartPath()
{
    std::string config = environmentValue("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored. With it unset and HOME=/home/u, the result
    // is /home/u/.config/autostart/devadire-runonce.desktop.
    if (config.empty() || config[0] != '/')
        config = environmentValue("HOME") + "/.config";
    return config + "/autostart/devadire-runonce.desktop";
}

} // namespace devadire::platform
