/*
 * Starts sibling programs from the program folder when a launcher component is called. The
 * notification's data becomes the caller text. Launch then finds the executable, builds the
 * arguments according to the program's argument mode, and starts the process either directly or
 * through a shell that first changes into the program folder. On failure it reports according to
 * the program's failure mode. The static factories describe the vault, wiper, desk-lock and
 * quiet-pad programs.
 */
#include "app/CLauncherComponent.h"

#include "app/LocalisedStrings.h"
#include "app/ReferenceCodes.h"
#include "platform/FileSystem.h"
#include "platform/UserInterface.h"

#include <utility>

namespace devadire {

namespace {

// "%s" names the program that could not be started.
constexpr uint32_t STRING_CANNOT_START_PROGRAM = 1212;

std::string withTrailingSlash(std::string folder)
{
    // An empty folder stays empty, so FindProgram later returns no path rather than searching the
    // root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool isExecutableFile(const std::string& path)
{
    if (!platform::isRegularFile(path))
        return false;
    ErrorOr<platform::FileStatus> status = platform::getStatus(path);
    // 0111 tests the execute bits of owner, group and others; any one of them counts, and a failed
    // status read counts as not executable.
    return status && (status.value().mode & 0111) != 0;
}

bool endsWithExe(const std::string& name)
{
    // A name of four characters or fewer, such as ".exe" itself, never counts, so stripping the
    // suffix cannot leave an empty name.
    if (name.size() <= 4)
        return false;
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix) {
        // Only ASCII letters are lowered, so ".EXE" and ".Exe" both match.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return suffix == ".exe";
}

std::vector<std::string> splitParameterText(const std::string& text)
{
    // The command-line splitter takes its first word as the program; an empty quoted word stands
    // in for it, so that every word of the text is an argument.
    std::vector<std::string> words = platform::splitCommandLine("\"\" " + text);
    if (!words.empty())
        words.erase(words.begin());
    return words;
}

} // namespace

CLauncherComponent::CLauncherComponent(CommandId commandId, std::string title, std::string iconName,
                                       SiblingProgram program, FolderSource programFolder)
    : CAppComponent(commandId, ComponentKind::Launcher, std::move(title), std::move(iconName))
    , m_program(std::move(program))
    , m_programFolder(std::move(programFolder))
{ }

SiblingProgram CLauncherComponent::VaultProgram()
{
    SiblingProgram program;
    program.executable = "vault.exe";
    program.arguments = LaunchArguments::Fixed;
    // Fixed mode with "-e" as the only argument; Silent means a failed vault start shows nothing.
    program.fixedArguments = {"-e"};
    program.startInProgramFolder = true;
    program.failure = LaunchFailure::Silent;
    return program;
}

SiblingProgram CLauncherComponent::WiperProgram()
{
    SiblingProgram program;
    program.executable = "wiper.exe";
    program.arguments = LaunchArguments::CallerText;
    program.failure = LaunchFailure::Message;
    return program;
}

SiblingProgram CLauncherComponent::DeskLockProgram()
{
    SiblingProgram program;
    program.executable = "desklock.exe";
    // Fixed mode with an empty fixed list, so desk lock always starts without arguments.
    program.arguments = LaunchArguments::Fixed;
    program.startInProgramFolder = true;
    program.failure = LaunchFailure::ErrorWithReference;
    program.referenceCode = REFERENCE_SLKC0001;
    return program;
}

SiblingProgram CLauncherComponent::QuietPadProgram()
{
    SiblingProgram program;
    program.executable = "qpad.exe";
    // The caller text names a file in the program folder, which is passed along only if it exists.
    program.arguments = LaunchArguments::FileBesideProgram;
    program.failure = LaunchFailure::Message;
    return program;
}

std::string CLauncherComponent::FindProgram(const std::string& folder, const std::string& executable)
{
    // Either one empty gives no path. E.g. "wiper.exe" in "/opt/x" tries "/opt/x/wiper.exe" and
    // then "/opt/x/wiper".
    if (folder.empty() || executable.empty())
        return {};
    const std::string base = withTrailingSlash(folder);
    std::string candidate = base + executable;
    if (isExecutableFile(candidate))
        return candidate;
    if (endsWithExe(executable)) {
        candidate = base + executable.substr(0, executable.size() - 4);
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

bool CLauncherComponent::Launch(const std::string& callerText)
{
    // A missing folder source gives an empty folder, which FindProgram turns into a failure
    // report.
    const std::string folder = withTrailingSlash(m_programFolder ? m_programFolder() : std::string());
    const std::string path = FindProgram(folder, m_program.executable);
    if (path.empty()) {
        reportFailure();
        return false;
    }

    std::vector<std::string> arguments;
    switch (m_program.arguments) {
    case LaunchArguments::Fixed:
        arguments = m_program.fixedArguments;
        break;
    case LaunchArguments::CallerText:
        arguments = splitParameterText(callerText);
        break;
    case LaunchArguments::FileBesideProgram:
        // A caller text that names no existing file is dropped without notice, and the program
        // starts without arguments.
        if (!callerText.empty() && platform::isRegularFile(folder + callerText))
            arguments.push_back(folder + callerText);
        break;
    }

    platform::ProcessResult result;
    if (m_program.startInProgramFolder) {
        // The process layer starts programs in our working folder; a shell changes into the
        // program folder first and then replaces itself with the program.
        std::vector<std::string> shellArguments = {"-c", "cd -- \"$0\" && exec \"$@\"", folder, path};
        shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
        // Here the started flag concerns the shell itself, so a failing cd or exec is not reported
        // as a failure.
        result = platform::startProcess("/bin/sh", shellArguments, m_wait);
    } else {
        result = platform::startProcess(path, arguments, m_wait);
    }
    if (!result.started) {
        reportFailure();
        return false;
    }
    return true;
}

uint32_t CLauncherComponent::HandleNotification(NotificationCode code, void* data, uint32_t length)
{
    if (code != NOTIFY_CALLED)
        return CAppComponent::HandleNotification(code, data, length);
    std::string callerText;
    // Length counts bytes; without data or with length 0 the caller text stays empty.
    if (data && length > 0) {
        const char* text = static_cast<const char*>(data);
        callerText.assign(text, length);
        // A terminated text may come with its terminator counted.
        auto end = callerText.find('\0');
        if (end != std::string::npos)
            callerText.resize(end);
    }
    // Answers 1 when the program started and 0 otherwise, after any failure box.
    return Launch(callerText) ? 1 : 0;
}

void CLauncherComponent::reportFailure()
{
    if (m_program.failure == LaunchFailure::Silent)
        return;
    // The executable name as configured, such as "qpad.exe", fills the text, not the path that was
    // searched.
    std::string text = FormatString(GetString(STRING_CANNOT_START_PROGRAM), m_program.executable);
    platform::MessageIcon icon = platform::MessageIcon::None;
    // Message mode shows the text without an icon; only ErrorWithReference adds the reference code
    // and the error icon.
    if (m_program.failure == LaunchFailure::ErrorWithReference) {
        text = WithReferenceCode(text, m_program.referenceCode);
        icon = platform::MessageIcon::Error;
    }
    UserInterface().messageBox(text, platform::MessageButtons::Ok, icon);
}

} // namespace devadire
