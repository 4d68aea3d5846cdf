#pragma once

#include "platform/ErrorOr.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"

#include <string>
#include <vector>

namespace devadire::platform {

// Commands left to run once at the next start (the directory guardian leaves one for every work
// folder that is still open). Each is a string value of this key; its data is a command line as
// splitCommandLine reads it.
inline constexpr const char* RUN_ONCE_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

struct RunOnceEntry
{
    std::string name;
    std::string command;
};

struct RunOnceOutcome
{
    RunOnceEntry entry;
    ProcessResult process;
};

// The string values under RUN_ONCE_KEY of `hive`, sorted by name. A missing key gives none.
ErrorOr<std::vector<RunOnceEntry>> RunOnceEntries(const RegistryStore& store, Hive hive);

// Runs every entry of `hive` once, in name order, waiting for each command to end. An entry is
// removed from the store before its command starts, so a command that hangs or crashes the
// session is not started again at every login, and of two runners (autostart and the suite's own
// start) only the one that removed the entry runs it. The runonce step calls this for
// Hive::LocalMachine and then Hive::CurrentUser. Fails only when the hive cannot be read; the
// outcome of each command is in the list.
ErrorOr<std::vector<RunOnceOutcome>> ExecuteRunOnceEntries(RegistryStore& store, Hive hive);

// The text of an XDG autostart desktop entry that starts `program` with `arguments` at login
// (for the runonce step). Arguments are quoted and escaped as desktop entries require.
std::string RunOnceAutostartEntry(const std::string& program, const std::vector<std::string>& arguments);

// Where that entry belongs: $XDG_CONFIG_HOME/autostart/devadire-runonce.desktop, the folder
// defaulting to $HOME/.config/autostart.
std::string RunOnceAutostartPath();

} // namespace devadire::platform
