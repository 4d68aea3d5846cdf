#pragma once

#include "app/CAppComponentManager.h"
#include "app/LanguageCode.h"
#include "app/RegistryProfileStore.h"
#include "desktop/CommandLineInfo.h"
#include "desktop/QtUserInterface.h"
#include "desktop/SessionObjects.h"
#include "platform/InterProcess.h"
#include "platform/RegistryStore.h"
#include "values/CValueSet.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QSessionManager;
class QWidget;

namespace devadire::desktop {

class ExplorerPage;
class ExternalComponents;
class HelpWindow;
class MainWindow;

// What the application asks of the desktop around it; tests replace them.
struct DesktopServices
{
    // Opens a web address with the desktop's browser (xdg-open); false when that failed.
    std::function<bool(const std::string& address)> openAddress;
    // Starts a new mail with the file attached (xdg-email --attach); false when there is no mail
    // program.
    std::function<bool(const std::string& path)> sendByMail;
};

struct StartOptions
{
    SessionObjects session = SessionObjects::ForCurrentUser();
    // The splash window, unless a file or a hand-over came with the command line.
    bool splashAllowed = true;
    // Tests: the external component at this position of the creation order cannot be created.
    std::optional<size_t> unavailableComponent;
    // Makes the explorer's view; empty: the Devadire Explorer.
    std::function<ExplorerPage*(CAppComponentManager& manager, platform::IUserInterface& userInterface,
                                int headerWidth)>
        explorerFactory;
    // The folder with the "en" and "de" help pages; empty: share/devadire/help beside the
    // program's folder.
    std::string helpFolder;
    DesktopServices services;
};

// How start-up ended.
struct StartResult
{
    bool run = false; // enter the event loop
    int exitCode = 0; // without the event loop: the process's exit code
    bool shutdownNeeded = false; // without the event loop: run Shutdown() before leaving
};

// Everything that lives as long as the process: settings, app components, external components,
// the instance marker, the main window. Start() runs start-up in its fixed order; Shutdown() runs
// once, from the end of the event loop or the destructor.
class DevadireApplication final : public QObject
{
    Q_OBJECT

public:
    explicit DevadireApplication(StartOptions options = {});
    ~DevadireApplication() override;

    // `arguments` without the program name.
    StartResult Start(const QStringList& arguments);
    void Shutdown();

    QtUserInterface& UserInterface() { return m_userInterface; }
    CAppComponentManager& Components() { return m_manager; }
    CValueSet& Settings() { return m_settings; }
    RegistryProfileStore& Profile() { return m_profile; }
    MainWindow* Window() const { return m_window.get(); }
    ExplorerPage* Explorer() const { return m_explorer; }
    // The external components; null before start-up made them.
    ExternalComponents* External() const { return m_external.get(); }
    const CommandLineInfo& CommandLine() const { return m_commandLine; }
    const DesktopServices& Services() const { return m_services; }
    LanguageCode Language() const { return m_language; }
    bool SmallScreen() const { return m_smallScreen; }
    bool ExitAfterHandOver() const { return m_exitAfterHandOver; }
    bool IsShutDown() const { return m_shutDown; }

    // The configuration command: collect the components' settings, show the sheet and, on OK,
    // save and broadcast them. True when the sheet was accepted.
    bool Configure();
    // Shows a help topic (empty: the start page) in the help window; false when its page is
    // missing.
    bool ShowHelp(const std::string& topic);
    // Carries out a hand-over operation on the explorer (start-up does it after the command line).
    void RunShellOperation(ShellOperation operation, const std::vector<std::string>& paths);
    // The desktop session may end while no protected file is open and no operation runs.
    bool SessionMayEnd() const;
    // The session manager's question before the session ends.
    void CommitData(QSessionManager& manager);

private:
    void parseArgument(const QString& argument);
    void readHandOver();
    void checkScreenSize();
    bool holdInstanceMarker();
    void createViews();
    // The help pages of the active language, the Explorer's pages among them.
    std::string helpFolder() const;
    void installHelp();

    StartOptions m_options;
    DesktopServices m_services;
    QtUserInterface m_userInterface;
    platform::RegistryStore m_store;
    RegistryProfileStore m_profile;
    CValueSet m_settings;
    CAppComponentManager m_manager;
    std::unique_ptr<ExternalComponents> m_external;
    std::optional<platform::FileLock> m_instanceMarker;
    std::unique_ptr<MainWindow> m_window;
    // The component views, made before the components are initialised; the main window adopts
    // them.
    std::vector<std::pair<CommandId, QWidget*>> m_views;
    ExplorerPage* m_explorer = nullptr;
    QPointer<HelpWindow> m_helpWindow;
    std::string m_helpFolder;
    CommandLineInfo m_commandLine;
    LanguageCode m_language;
    bool m_smallScreen = false;
    bool m_settingsLoaded = false;
    bool m_exitAfterHandOver = false;
    bool m_shutDown = false;
};

} // namespace devadire::desktop
