/*
 * Sets up and runs the state that lives as long as the process. Start sets the language, takes the
 * single-instance marker and creates the external components. It then creates the app components
 * with their views, loads the settings, reads the command line and any shell hand-over, and shows
 * the main window. Command-line files and hand-over operations go to the explorer view made in
 * createViews, so they run only after the window is shown. Shutdown saves the settings and
 * destroys the components; the m_shutDown flag lets it run only once, whether it is called at the
 * end of the event loop or from the destructor.
 */
#include "desktop/DevadireApplication.h"

#include "app/BuiltInTexts.h"
#include "app/CHelpComponent.h"
#include "app/CViewComponent.h"
#include "app/LocalisedStrings.h"
#include "app/Settings.h"
#include "app/StandardComponents.h"
#include "desktop/ComponentPage.h"
#include "desktop/ConfigurationSheet.h"
#include "desktop/ExplorerView.h"
#include "desktop/ExternalComponents.h"
#include "desktop/HelpWindow.h"
#include "desktop/IconFactory.h"
#include "desktop/KeyLinkPage.h"
#include "desktop/MainWindow.h"
#include "desktop/SendByMail.h"
#include "desktop/SplashWindow.h"
#include "desktop/StringIds.h"
#include "desktop/UiThread.h"
#include "platform/Environment.h"
#include "platform/Process.h"

#include <QApplication>
#include <QScreen>
#include <QSessionManager>
#include <cerrno>
#include <cstdio>

namespace devadire::desktop {

namespace {

// Each service the caller left empty gets the desktop default, and any service that was supplied
// is kept. The filled-in copy is returned, so m_options still holds what the caller passed.
DesktopServices withDefaults(DesktopServices services)
{
    if (!services.openAddress) {
        services.openAddress = [](const std::string& address) {
            // The process is started detached, so the result tells only whether it could be
            // started, not whether the address opened.
            return platform::startProcess("xdg-open", {address}, platform::ProcessWait::Detach).started;
        };
    }
    if (!services.sendByMail)
        services.sendByMail = [](const std::string& path) { return SendByMail(path); };
    return services;
}

// The folder that holds `path`, with its trailing '/'.
std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    // Example: "/home/a/f.vef" gives "/home/a/", and a bare name without '/' gives an empty
    // string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// m_services is built from m_options, which is declared and so initialised before it. m_profile
// reads and writes through m_store, and m_manager is handed the user interface.
DevadireApplication::DevadireApplication(StartOptions options)
    : m_options(std::move(options))
    , m_services(withDefaults(m_options.services))
    , m_store(platform::RegistryStore::forCurrentUser())
    , m_profile(m_store)
    , m_manager(m_userInterface)
{ }

DevadireApplication::~DevadireApplication()
{
    Shutdown();
    // Once the main window exists it has adopted the views and deletes them itself. When Start
    // returned before making the window, the views are still deleted here.
    if (!m_window) {
        for (auto& view : m_views)
            delete view.second;
    }
}

// Returns run = true to enter the event loop. It returns {false, 0, false} when the user declines
// a second instance and {false, 1, false} when an external component could not be made. It returns
// {false, 0, true} when a hand-over operation finished and the process should leave after
// Shutdown.
StartResult DevadireApplication::Start(const QStringList& arguments)
{
    // The language of every text from here on.
    SetActiveLanguage(platform::userLanguage());
    // m_language holds the language as GetLanguage reports it after the switch; the help folder
    // and the explorer's header width depend on it.
    m_language = GetLanguage();
    checkScreenSize();
    // Pages show in a text browser of our own, so there is no web browser to look for.

    if (!holdInstanceMarker()) {
        // Tell a waiting shell tool that nobody will take its block.
        if (auto event = platform::NamedEvent::open(m_options.session.handOverEvent))
            (void)event.value().set();
        // Exit code 0, because declining to start a second instance is not an error.
        return {false, 0, false};
    }

    ExternalComponents::Initialisation initialisation;
    initialisation.title = GetString(STRING_APPLICATION_TITLE);
    initialisation.languageCode = m_language.language;
    initialisation.subLanguageCode = m_language.subLanguage;
    initialisation.passwordHelp = [this] { ShowHelp("IDH_CONTEXT_PASSWORDMODULE"); };
    initialisation.generatorHelp = [this] { ShowHelp("IDH_CONTEXT_GENERATEPASSWORD"); };
    initialisation.randomHelp = [this] { ShowHelp("IDH_CONTEXT_RANDOMMODULE"); };
    // The message box goes through RunOnUiThread, so a report raised away from the UI thread still
    // shows on it.
    initialisation.report = [this](const std::string& message) {
        RunOnUiThread(
            [&] { m_userInterface.messageBox(message, platform::MessageButtons::Ok, platform::MessageIcon::Warning); });
    };
    m_external = std::make_unique<ExternalComponents>(std::move(initialisation));
    // Test hook: one component in the creation order is made to fail, so the error path of
    // CreateAll can run.
    if (m_options.unavailableComponent)
        m_external->MakeUnavailable(*m_options.unavailableComponent);
    // CreateAll returns a failure text, or an empty optional on success. The text is appended to
    // the internal-error message.
    if (std::optional<std::string> failure = m_external->CreateAll()) {
        m_userInterface.messageBox(GetString(STRING_INTERNAL_ERROR) + *failure, platform::MessageButtons::Ok,
                                   platform::MessageIcon::Error);
        return {false, 1, false};
    }

    // ReadExeDir is passed as a function, so the folder is read when a component asks for it,
    // which can be after WriteExeDir below has stored the current folder.
    AddStandardComponents(m_manager, {m_language, [] { return ReadExeDir(); }});
    // Views are made before InitAll, so each component already has its view attached when it
    // initialises.
    createViews();
    m_manager.InitAll();
    // The second callback brings the main window to the front; it checks m_window because the
    // window does not exist yet at this point.
    m_manager.SetLayoutCallbacks({}, [this] {
        if (m_window)
            m_window->showFront();
    });
    installHelp();

    const std::string programFolder = ProgramFolder();
    if (!programFolder.empty())
        (void)WriteExeDir(m_profile, programFolder);

    // Defaults are set first and stored values are loaded on top. m_settingsLoaded lets Shutdown
    // save only settings that were actually loaded, so an early return does not write defaults
    // over the stored ones.
    SetDefaults(m_settings);
    LoadSettings(m_settings, m_profile, m_userInterface);
    m_settingsLoaded = true;
    m_manager.BroadcastSettings(m_settings);

    // The explorer is the first view shown.
    m_manager.SetInitial(COMMAND_EXPLORER);

    for (const QString& argument : arguments)
        parseArgument(argument);
    // Example: starting with a file name or with -Shell skips the splash even when splashAllowed
    // is set.
    const bool splash = m_options.splashAllowed && !m_commandLine.fileGiven && !m_commandLine.shellFlag;

    m_window = std::make_unique<MainWindow>(*this, m_views);
    if (splash) {
        auto* splashWindow = new SplashWindow(SplashPixmap());
        connect(splashWindow, &SplashWindow::closed, m_window.get(), [this] { m_window->update(); });
        splashWindow->start();
    }
    // Without a window manager "maximised" means nothing; the screen's size does the same there.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_window->setGeometry(screen->availableGeometry());
    // The geometry set just above gives the same screen-filling size where there is no window
    // manager.
    m_window->showMaximized();
    m_manager.Send(0, NOTIFY_APPLICATION_STARTED);
    // The session manager's question is answered by CommitData, which can refuse the end of the
    // session.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) { CommitData(manager); });

    // The empty password makes the explorer ask for one, and the empty target folder keeps the
    // file open after loading.
    if (!m_commandLine.fileName.empty() && m_explorer)
        m_explorer->OpenProtectedFile(m_commandLine.fileName, SecretString(), {});
    if (m_commandLine.shellDataReceived && m_explorer)
        RunShellOperation(m_commandLine.operation, m_commandLine.shellFiles);

    // RunShellOperation sets this when an encrypt/hide or restore-here hand-over succeeded. The
    // caller then runs Shutdown and exits without the event loop.
    if (m_exitAfterHandOver)
        return {false, 0, true};
    return {true, 0, false};
}

void DevadireApplication::checkScreenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = screen->size();
    // Example: 1280x720 counts as small because its height is below 768; a screen below 800x600
    // also gets a warning.
    m_smallScreen = size.width() < 1024 || size.height() < 768;
    if (size.width() < 800 || size.height() < 600)
        m_userInterface.messageBox(GetString(STRING_LOW_RESOLUTION), platform::MessageButtons::Ok,
                                   platform::MessageIcon::None);
}

bool DevadireApplication::holdInstanceMarker()
{
    // Non-blocking: a marker already held by another instance fails at once with EWOULDBLOCK
    // instead of waiting.
    auto marker = platform::FileLock::acquire(m_options.session.instanceLock, platform::FileLock::Wait::No);
    if (marker) {
        // The marker is held in m_instanceMarker until Shutdown resets it.
        m_instanceMarker.emplace(marker.releaseValue());
        return true;
    }
    // A marker that cannot be made at all (no runtime folder) does not keep the program from
    // running; only a marker another instance holds asks.
    if (marker.error().code != EWOULDBLOCK)
        return true;
    // Answering Yes lets a second instance start anyway.
    return m_userInterface.messageBox(GetString(STRING_ALREADY_RUNNING), platform::MessageButtons::YesNo,
                                      platform::MessageIcon::Question)
        == platform::ANSWER_YES;
}

void DevadireApplication::createViews()
{
    // German gets the narrower width, 75 instead of 120. The explorer uses it as the minimum width
    // of the Secure Space title.
    const int headerWidth = m_language.language == LANGUAGE_CODE_GERMAN ? 75 : 120;
    for (size_t index = 0; index < m_manager.Count(); ++index) {
        // Only components that have a view get a page; all others are skipped.
        auto* component = dynamic_cast<CViewComponent*>(&m_manager.At(index));
        if (!component)
            continue;
        if (component->Id() == COMMAND_EXPLORER) {
            // Tests supply their own explorer. The default explorer also gets the help folder, so
            // its start page can load from disk.
            if (m_options.explorerFactory) {
                m_explorer = m_options.explorerFactory(m_manager, m_userInterface, headerWidth);
            } else {
                auto* explorer = new ExplorerView(m_manager, m_userInterface, m_external->Set(), headerWidth);
                explorer->SetPageFolder(helpFolder());
                m_explorer = explorer;
            }
            component->AttachView(m_explorer);
            m_views.emplace_back(component->Id(), m_explorer);
            continue;
        }
        // This page uses the external component set. Its requests to open a file go to the
        // explorer and are dropped when there is none.
        if (component->Id() == COMMAND_KEYLINK_3D && m_external) {
            auto* keyLink = new KeyLinkPage(m_external->Set(), m_userInterface);
            keyLink->openInExplorer = [this](const std::string& path) {
                if (m_explorer)
                    (void)m_explorer->OpenProtectedFile(path, SecretString(), std::string());
            };
            component->AttachView(keyLink);
            m_views.emplace_back(component->Id(), keyLink);
            continue;
        }
        // Every other view component gets a generic page showing its title and icon.
        auto* page
            = new ComponentPage(QString::fromStdString(component->Title()), ComponentIcon(component->IconName()));
        component->AttachView(page);
        m_views.emplace_back(component->Id(), page);
    }
}

std::string DevadireApplication::helpFolder() const
{
    std::string base = m_options.helpFolder;
    if (base.empty())
        base = ProgramFolder() + "../share/devadire/help";
    // HelpFolderFor picks the German or the English pages under the base folder.
    return HelpFolderFor(base, m_language.language == LANGUAGE_CODE_GERMAN);
}

void DevadireApplication::installHelp()
{
    // The folder is stored once, so ShowHelp and the help component both use the language fixed at
    // start-up.
    m_helpFolder = helpFolder();
    if (auto* help = dynamic_cast<CHelpComponent*>(m_manager.Find(COMMAND_HELP))) {
        help->SetHelpFilePath(HelpPagePath(m_helpFolder, {}));
        // The help component's viewer is replaced. Its first argument is ignored and every topic
        // goes to ShowHelp.
        help->SetViewer([this](const std::string&, const std::string& topic) { return ShowHelp(topic); });
    }
}

bool DevadireApplication::ShowHelp(const std::string& topic)
{
    const std::string page = HelpPagePath(m_helpFolder, topic);
    // The help window is made on first use, with the main window as parent. The QPointer becomes
    // null if that window is destroyed, so a new one is made on the next call.
    if (!m_helpWindow)
        m_helpWindow = new HelpWindow(m_window.get());
    // When the page is missing, the built-in error text is shown and the help window is not
    // raised.
    if (!m_helpWindow->showPage(page)) {
        ShowBuiltInError(m_userInterface, HelpFileMissingText(m_language), m_language);
        return false;
    }
    m_helpWindow->show();
    m_helpWindow->raise();
    return true;
}

void DevadireApplication::parseArgument(const QString& argument)
{
    // Both spellings are accepted. The flag makes the hand-over block be read at once.
    if (argument == QLatin1String("-Shell") || argument == QLatin1String("/Shell")) {
        m_commandLine.shellFlag = true;
        readHandOver();
        return;
    }
    // Other flags belong to Qt or to nobody. "/..." is a path here, not a flag.
    if (argument.startsWith(QLatin1Char('-')))
        return;
    m_commandLine.fileGiven = true;
    // Example: with "a.vef b.vef", a.vef is kept and b.vef draws the warning. fileGiven is still
    // set for b.vef, so the splash stays off.
    if (!m_commandLine.fileName.empty()) {
        m_userInterface.messageBox(GetString(STRING_ONE_FILE_ONLY) + "\n\nCMDL0001", platform::MessageButtons::Ok,
                                   platform::MessageIcon::Error);
        return;
    }
    m_commandLine.fileName = argument.toStdString();
}

void DevadireApplication::readHandOver()
{
    // Without the hand-over event there is no waiting shell tool, so the block is not read.
    auto event = platform::NamedEvent::open(m_options.session.handOverEvent);
    if (!event)
        return;
    auto bytes = platform::readSharedBlock(m_options.session.handOverBlock, HAND_OVER_MAX_BYTES);
    if (bytes) {
        // The block is taken once; a later start with "-Shell" must not run it again.
        platform::removeSharedBlock(m_options.session.handOverBlock);
        // A malformed block is only reported on stderr, and start-up continues without a
        // hand-over.
        auto block = ParseHandOverBlock(bytes.value().data(), bytes.value().size());
        if (block) {
            m_commandLine.shellDataReceived = true;
            m_commandLine.operation = block.value().operation;
            m_commandLine.shellFiles = std::move(block.value().paths);
        } else {
            std::fprintf(stderr, "devadire: %s\n", block.error().message.c_str());
        }
    }
    (void)event.value().set();
}

void DevadireApplication::RunShellOperation(ShellOperation operation, const std::vector<std::string>& paths)
{
    if (!m_explorer)
        return;
    switch (operation) {
    case SHELL_ENCRYPT_FILES:
    case SHELL_HIDE_FILES:
        // Only a result of 1 from ProtectFiles ends the process after start-up; on any other
        // result the window stays open.
        if (!paths.empty())
            m_exitAfterHandOver = m_explorer->ProtectFiles(paths, operation == SHELL_ENCRYPT_FILES) == 1;
        break;
    case SHELL_OPEN:
    case SHELL_OPEN_TOO:
        if (!paths.empty())
            m_explorer->OpenProtectedFile(paths.front(), SecretString(), {});
        break;
    case SHELL_NEW_CONTAINER:
        if (!paths.empty())
            m_explorer->StartNewContainer(paths.front(), false);
        break;
    case SHELL_RESTORE_HERE:
    case SHELL_RESTORE_HERE_TOO:
        if (!paths.empty())
            m_exitAfterHandOver
                = m_explorer->OpenProtectedFile(paths.front(), SecretString(), folderOf(paths.front())) != 0;
        break;
    default:
        break;
    }
}

bool DevadireApplication::Configure()
{
    // The components first write their current values into m_settings, so the sheet shows them.
    m_manager.SettingsChanged(m_settings);
    ConfigurationSheet sheet(m_window.get());
    sheet.load(m_settings);
    // On Cancel nothing is saved or broadcast.
    if (sheet.exec() != QDialog::Accepted)
        return false;
    sheet.store(m_settings);
    SaveSettings(m_settings, m_profile, m_userInterface);
    m_manager.BroadcastSettings(m_settings);
    return true;
}

bool DevadireApplication::SessionMayEnd() const
{
    // Without an explorer nothing holds the session.
    return !m_explorer || (!m_explorer->HasOpenDocument() && !m_explorer->IsBusy());
}

void DevadireApplication::CommitData(QSessionManager& manager)
{
    if (SessionMayEnd())
        return;
    // The warning is shown only when the session manager allows interaction; release then hands
    // interaction back.
    if (manager.allowsInteraction()) {
        m_userInterface.messageBox(GetString(STRING_SESSION_END_REFUSED), platform::MessageButtons::Ok,
                                   platform::MessageIcon::Warning);
        manager.release();
    }
    // The end of the session is cancelled in both cases.
    manager.cancel();
}

void DevadireApplication::Shutdown()
{
    // The destructor calls this again after the event loop has ended; the flag makes that second
    // call return at once.
    if (m_shutDown)
        return;
    if (m_settingsLoaded) {
        m_manager.SettingsChanged(m_settings);
        SaveSettings(m_settings, m_profile, m_userInterface);
    }
    m_manager.DestroyAll();
    // The instance marker is released only after the settings are saved and the components
    // destroyed, so a new instance cannot start while this one is still writing settings.
    m_instanceMarker.reset();
    if (m_external)
        m_external->ReleaseAll();
    m_shutDown = true;
}

} // namespace devadire::desktop
