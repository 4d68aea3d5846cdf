#pragma once

#include "desktop/DevadireApplication.h"
#include "desktop/ExplorerPage.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devadire::desktop::test {

// An explorer that writes down what it was asked, answers with `result`, and may refuse to let
// the application close.
class RecordingExplorer final : public ExplorerPage
{
public:
    int OpenProtectedFile(const std::string& path, const SecretString& password,
                          const std::string& targetFolder) override
    {
        calls.push_back("open " + path + " into '" + targetFolder + "'"
                        + (password.str().empty() ? "" : " with password"));
        return result;
    }
    int StartNewContainer(const std::string& name, bool encryptOnly) override
    {
        calls.push_back("new '" + name + "' encrypt-only " + std::to_string(encryptOnly));
        return result;
    }
    int ProtectFiles(const std::vector<std::string>& paths, bool encryptOnly) override
    {
        std::string joined;
        for (const std::string& path : paths)
            joined += (joined.empty() ? "" : ",") + path;
        calls.push_back("protect " + joined + " encrypt-only " + std::to_string(encryptOnly));
        return result;
    }
    void AskToOpen() override { calls.push_back("ask to open"); }
    void CancelOperation() override { calls.push_back("cancel"); }
    bool HasOpenDocument() const override { return documentOpen; }
    bool IsBusy() const override { return busy; }

    void OnInitialise() override { notifications.push_back("initialise"); }
    void ApplySettings(const CValueSet& settings) override
    {
        notifications.push_back("settings");
        appliedEncryptOnly = settings.GetByte(111, 255);
    }
    void OnApplicationStarted() override { notifications.push_back("started"); }
    bool MayCloseApplication() override { return mayClose; }

    std::vector<std::string> calls;
    std::vector<std::string> notifications;
    int result = 1;
    int appliedEncryptOnly = -1;
    bool documentOpen = false;
    bool busy = false;
    bool mayClose = true;
};

// A private home for one test: the registry store, the runtime folder and the session objects are
// the test's own, the language English, message boxes scripted.
class TestHome
{
public:
    TestHome()
    {
        qputenv("DEVADIRE_HOME", m_folder.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_folder.path().toUtf8());
        qputenv("LC_ALL", "C");
        session = SessionObjects::Tagged("-test-" + std::to_string(QCoreApplication::applicationPid()) + "-"
                                         + std::to_string(++s_serial));
    }

    std::string path() const { return m_folder.path().toStdString(); }

    // Options for an application with a recording explorer, no splash and the shipped help.
    StartOptions options()
    {
        StartOptions options;
        options.session = session;
        options.splashAllowed = false;
        options.helpFolder = DEVADIRE_HELP_SOURCE;
        options.explorerFactory = [this](CAppComponentManager&, platform::IUserInterface&, int headerWidth) {
            explorer = new RecordingExplorer;
            explorerHeaderWidth = headerWidth;
            return explorer;
        };
        options.services.openAddress = [this](const std::string& address) {
            openedAddresses.push_back(address);
            return true;
        };
        options.services.sendByMail = [](const std::string&) { return false; };
        return options;
    }

    // A scripted application; not started.
    std::unique_ptr<DevadireApplication> application()
    {
        auto made = std::make_unique<DevadireApplication>(options());
        made->UserInterface().setScripted(true);
        return made;
    }

    SessionObjects session;
    RecordingExplorer* explorer = nullptr;
    int explorerHeaderWidth = 0;
    std::vector<std::string> openedAddresses;

private:
    QTemporaryDir m_folder;
    static inline int s_serial = 0;
};

// Runs `act` on the next modal dialog as soon as it shows (the test's stand-in for a person),
// for as long as the watcher lives.
class ModalWatcher
{
public:
    explicit ModalWatcher(std::function<void(QWidget*)> act)
        : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                m_timer.stop();
                m_act(modal);
            }
        });
        m_timer.start(10);
    }
    ModalWatcher(const ModalWatcher&) = delete;
    ModalWatcher& operator=(const ModalWatcher&) = delete;

private:
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
};

} // namespace devadire::desktop::test
