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
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool isExecutableFile(const std::string& path)
{
    if (!platform::isRegularFile(path))
        return false;
    ErrorOr<platform::FileStatus> status = platform::getStatus(path);
    return status && (status.value().mode & 0111) != 0;
}

bool endsWithExe(const std::string& name)
{
    if (name.size() <= 4)
        return false;
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix) {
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

CLauncherComponent::CLauncherComponent(CommandId commandId, std::string title, std::string iconName, LaunchSpec spec,
                                       FolderSource programFolder)
    : CAppComponent(commandId, ComponentKind::Launcher, std::move(title), std::move(iconName))
    , m_spec(std::move(spec))
    , m_programFolder(std::move(programFolder))
{ }

LaunchSpec CLauncherComponent::VaultSpec()
{
    LaunchSpec spec;
    spec.executable = "vault.exe";
    spec.arguments = LaunchArguments::Fixed;
    spec.fixedArguments = {"-e"};
    spec.startInProgramFolder = true;
    spec.failure = LaunchFailure::Silent;
    return spec;
}

LaunchSpec CLauncherComponent::WiperSpec()
{
    LaunchSpec spec;
    spec.executable = "wiper.exe";
    spec.arguments = LaunchArguments::CallerText;
    spec.failure = LaunchFailure::Message;
    return spec;
}

LaunchSpec CLauncherComponent::DeskLockSpec()
{
    LaunchSpec spec;
    spec.executable = "desklock.exe";
    spec.arguments = LaunchArguments::Fixed;
    spec.startInProgramFolder = true;
    spec.failure = LaunchFailure::ErrorWithReference;
    spec.referenceCode = REFERENCE_SLKC0001;
    return spec;
}

LaunchSpec CLauncherComponent::QuietPadSpec()
{
    LaunchSpec spec;
    spec.executable = "qpad.exe";
    spec.arguments = LaunchArguments::FileBesideProgram;
    spec.failure = LaunchFailure::Message;
    return spec;
}

std::string CLauncherComponent::FindProgram(const std::string& folder, const std::string& executable)
{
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
    const std::string folder = withTrailingSlash(m_programFolder ? m_programFolder() : std::string());
    const std::string program = FindProgram(folder, m_spec.executable);
    if (program.empty()) {
        reportFailure();
        return false;
    }

    std::vector<std::string> arguments;
    switch (m_spec.arguments) {
    case LaunchArguments::Fixed:
        arguments = m_spec.fixedArguments;
        break;
    case LaunchArguments::CallerText:
        arguments = splitParameterText(callerText);
        break;
    case LaunchArguments::FileBesideProgram:
        if (!callerText.empty() && platform::isRegularFile(folder + callerText))
            arguments.push_back(folder + callerText);
        break;
    }

    platform::ProcessResult result;
    if (m_spec.startInProgramFolder) {
        // The process layer starts programs in our working folder; a shell changes into the
        // program folder first and then replaces itself with the program.
        std::vector<std::string> shellArguments = {"-c", "cd -- \"$0\" && exec \"$@\"", folder, program};
        shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
        result = platform::startProcess("/bin/sh", shellArguments, m_wait);
    } else {
        result = platform::startProcess(program, arguments, m_wait);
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
    if (data && length > 0) {
        const char* text = static_cast<const char*>(data);
        callerText.assign(text, length);
        // A terminated text may come with its terminator counted.
        auto end = callerText.find('\0');
        if (end != std::string::npos)
            callerText.resize(end);
    }
    return Launch(callerText) ? 1 : 0;
}

void CLauncherComponent::reportFailure()
{
    if (m_spec.failure == LaunchFailure::Silent)
        return;
    std::string text = FormatString(GetString(STRING_CANNOT_START_PROGRAM), m_spec.executable);
    platform::MessageIcon icon = platform::MessageIcon::None;
    if (m_spec.failure == LaunchFailure::ErrorWithReference) {
        text = WithReferenceCode(text, m_spec.referenceCode);
        icon = platform::MessageIcon::Error;
    }
    UserInterface().messageBox(text, platform::MessageButtons::Ok, icon);
}

} // namespace devadire
