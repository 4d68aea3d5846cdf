/*
 * Implements a launcher component that, when called, opens a help file through a replaceable
 * viewer function, by default the desktop's xdg-open. When the file is missing or the viewer
 * fails, it shows a built-in error box in its language.
 */
#include "app/CHelpComponent.h"

#include "app/BuiltInTexts.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

#include <utility>

namespace devadire {

namespace {

bool openWithDesktopViewer(const std::string& helpFile, const std::string&)
{
    // The desktop viewer cannot jump to a topic; it shows the file from its start.
    return platform::startProcess("xdg-open", {helpFile}, platform::ProcessWait::Detach).started;
}

} // namespace

CHelpComponent::CHelpComponent(CommandId commandId, std::string title, std::string iconName, LanguageCode language)
    : CAppComponent(commandId, ComponentKind::Launcher, std::move(title), std::move(iconName))
    , m_viewer(openWithDesktopViewer)
    , m_language(language)
{ }

bool CHelpComponent::OpenHelp(const std::string& topic)
{
    // Checked in order: a path is set, it is a regular file, a viewer is set, and the viewer
    // reports success; the first failure falls through to the error box.
    if (!m_helpFilePath.empty() && platform::isRegularFile(m_helpFilePath) && m_viewer
        && m_viewer(m_helpFilePath, topic))
        return true;
    ShowBuiltInError(UserInterface(), HelpFileMissingText(m_language), m_language);
    return false;
}

uint32_t CHelpComponent::HandleNotification(NotificationCode code, void* data, uint32_t length)
{
    if (code != NOTIFY_CALLED)
        return CAppComponent::HandleNotification(code, data, length);
    // Answers 1 or 0 from OpenHelp; the base class's activation is not run for this code.
    return OpenHelp() ? 1 : 0;
}

} // namespace devadire
