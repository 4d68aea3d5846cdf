#pragma once

#include "app/CAppComponent.h"
#include "app/LanguageCode.h"

#include <functional>
#include <string>

namespace devadire {

// The help component: when called (notification 30) it opens the help file at its start page.
// Start-up gives it the path of the help file, HELP_FILE_NAME in the program folder.
class CHelpComponent : public CAppComponent
{
public:
    static constexpr const char* HELP_FILE_NAME = "devadire2.chm";

    // Shows `helpFile` at `topic` (empty: the start page); false when it could not be shown.
    using HelpViewer = std::function<bool(const std::string& helpFile, const std::string& topic)>;

    // `language` selects the built-in text shown when the help file is missing.
    CHelpComponent(CommandId commandId, std::string title, std::string iconName, LanguageCode language);

    void SetHelpFilePath(std::string path) { m_helpFilePath = std::move(path); }
    const std::string& HelpFilePath() const { return m_helpFilePath; }

    // Replaces the viewer; the default opens the file with the desktop's viewer (xdg-open).
    void SetViewer(HelpViewer viewer) { m_viewer = std::move(viewer); }

    // Opens the help at `topic`. A missing help file, or one the viewer cannot show, gives the
    // built-in "help file could not be found" error box; returns false then.
    bool OpenHelp(const std::string& topic = {});

    // 30: OpenHelp at the start page; answers 1 when the help was shown. Every other code as the
    // base class.
    uint32_t HandleNotification(NotificationCode code, void* data, uint32_t length) override;

private:
    std::string m_helpFilePath;
    HelpViewer m_viewer;
    LanguageCode m_language;
};

} // namespace devadire
