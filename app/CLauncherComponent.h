#pragma once

#include "app/CAppComponent.h"
#include "platform/Process.h"

#include <functional>
#include <string>
#include <vector>

namespace devadire {

// Where a launcher's program arguments come from.
enum class LaunchArguments {
    Fixed, // the fixed arguments below
    CallerText, // the caller's text, split into words like a command line
    FileBesideProgram, // the program folder joined with the caller's file name, if that file exists
};

// How a launcher reports a program that could not be started.
enum class LaunchFailure {
    Silent,
    Message, // string 1212 naming the program, OK button
    ErrorWithReference, // string 1212 naming the program, the reference code, error icon
};

// One sibling program of the suite.
struct SiblingProgram
{
    std::string executable; // file name in the program folder, e.g. "vault.exe"
    LaunchArguments arguments = LaunchArguments::Fixed;
    std::vector<std::string> fixedArguments;
    bool startInProgramFolder = false; // the program's working folder; else it inherits ours
    LaunchFailure failure = LaunchFailure::Silent;
    std::string referenceCode; // with ErrorWithReference
};

// A launcher component: when called (notification 30) it starts its sibling program from the
// program folder. The data of notification 30, if any, is the caller's text (`length` bytes,
// not necessarily terminated): the parameter text of the Wiper, the file name for Quiet Pad.
//
// The program is looked for under its file name and, when that ends in ".exe", under the name
// without it; it must be an executable regular file. Without a program folder nothing is
// started (a bare name would otherwise be looked up in PATH).
class CLauncherComponent : public CAppComponent
{
public:
    // Gives the program folder ("ExeDir") at the time of the call.
    using FolderSource = std::function<std::string()>;

    CLauncherComponent(CommandId commandId, std::string title, std::string iconName, SiblingProgram program,
                       FolderSource programFolder);

    static SiblingProgram VaultProgram();
    static SiblingProgram WiperProgram();
    static SiblingProgram DeskLockProgram();
    static SiblingProgram QuietPadProgram();

    const SiblingProgram& Program() const { return m_program; }

    // Detach (the default) leaves the program running; UntilExit waits for it (tests).
    void SetProcessWait(platform::ProcessWait wait) { m_wait = wait; }

    // Starts the program with the caller's text; a failure is reported as its `failure` says.
    // True when the program started.
    bool Launch(const std::string& callerText = {});

    // 30: Launch with the data as text; answers 1 when the program started, else 0. Every other
    // code as the base class.
    uint32_t HandleNotification(NotificationCode code, void* data, uint32_t length) override;

    // The path under which `executable` is found in `folder` (see the class comment), or empty.
    static std::string FindProgram(const std::string& folder, const std::string& executable);

private:
    void reportFailure();

    SiblingProgram m_program;
    FolderSource m_programFolder;
    platform::ProcessWait m_wait = platform::ProcessWait::Detach;
};

} // namespace devadire
