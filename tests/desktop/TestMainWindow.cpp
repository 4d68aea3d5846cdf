/*
 * Exercises the main window of a started application built on a fake home, whose explorer page
 * records its calls and flags. init starts a fresh application for each test, and cleanup drops it
 * before the home. Most tests trigger one entry (an out-bar item, a menu action, a drop, a key)
 * and then check the result. observe() folds the explorer's calls, shown messages, opened
 * addresses, the last modal dialog, a visible help page, the component in front and whether the
 * window closed into one string, in that fixed order. The table-driven menu test compares that
 * string with its expected line.
 */
#include "DesktopTestSupport.h"

#include "app/CAppComponentManager.h"
#include "app/LocalisedStrings.h"
#include "desktop/HelpWindow.h"
#include "desktop/MainWindow.h"
#include "desktop/OutBar.h"
#include "desktop/SplashWindow.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QtTest>

using namespace devadire;
using namespace devadire::desktop;
using namespace devadire::desktop::test;

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void outBarListsTheComponentsInOrder();
    void everyMenuEntryReachesItsTarget_data();
    void everyMenuEntryReachesItsTarget();
    void launcherFailureShowsItsMessage_data();
    void launcherFailureShowsItsMessage();
    void missingHelpShowsTheBuiltInText();
    void closesOnlyWhenEveryComponentAgrees();
    void sessionMayEndOnlyWhileNothingIsOpen();
    void progressShowsInTheStatusBar();
    void droppedFileOpensInTheExplorer();
    void splashClosesOnAKeyAndSwallowsIt();

private:
    // What the window did after an action: explorer calls, messages, dialogs, view in front.
    QString observe();

    // Owns the fake environment the application is built from; cleanup resets the application
    // first.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<DevadireApplication> m_application;
    // Object name of the last modal dialog the watcher closed; cleared in init so one test cannot
    // see another's dialog.
    QString m_modalSeen;
};

void TestMainWindow::init()
{
    m_home = std::make_unique<TestHome>();
    m_application = m_home->application();
    // Starting with no arguments must leave the application running.
    QVERIFY(m_application->Start({}).run);
    m_modalSeen.clear();
}

void TestMainWindow::cleanup()
{
    m_application.reset();
    m_home.reset();
}

// The parts always come in the same order and are joined with " | ", so an expected line such as
// "message: ... | front: 11" lists them in this order. "front" shows the current component's id:
// the explorer is 10, KeyLink 3D is 11.
QString TestMainWindow::observe()
{
    QStringList seen;
    for (const std::string& call : m_home->explorer->calls)
        seen << QString::fromStdString(call);
    for (const auto& message : m_application->UserInterface().shownMessages())
        seen << QStringLiteral("message: ") + QString::fromStdString(message.text);
    for (const std::string& address : m_home->openedAddresses)
        seen << QStringLiteral("address: ") + QString::fromStdString(address);
    if (!m_modalSeen.isEmpty())
        seen << QStringLiteral("dialog: ") + m_modalSeen;
    // The help window is found by object name among the top-level widgets and reported only while
    // visible, as the file name of the page its browser shows.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("helpWindow") && window->isVisible())
            seen << QStringLiteral("help: ") + static_cast<HelpWindow*>(window)->browser()->source().fileName();
    }
    seen << QStringLiteral("front: %1").arg(m_application->Components().Current());
    if (!m_application->Window()->isVisible())
        seen << QStringLiteral("closed");
    return seen.join(QStringLiteral(" | "));
}

void TestMainWindow::outBarListsTheComponentsInOrder()
{
    OutBar* bar = m_application->Window()->outBar();
    const CAppComponentManager& manager = m_application->Components();
    // The bar has one item per component, in the manager's order, each with that component's title
    // and id.
    QCOMPARE(bar->itemCount(), static_cast<int>(manager.Count()));
    for (int index = 0; index < bar->itemCount(); ++index) {
        QCOMPARE(bar->itemText(index).toStdString(), manager.At(static_cast<size_t>(index)).Title());
        QCOMPARE(bar->itemCommandId(index), manager.At(static_cast<size_t>(index)).Id());
    }
    // A click switches the view in front, and back.
    bar->clickItem(1);
    QCOMPARE(manager.Current(), COMMAND_KEYLINK_3D);
    QVERIFY(m_application->Window()->mainView()->currentWidget() != m_home->explorer);
    bar->clickItem(0);
    QCOMPARE(m_application->Window()->mainView()->currentWidget(), m_home->explorer);
}

void TestMainWindow::everyMenuEntryReachesItsTarget_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    // Explorer call strings follow the fake explorer's format. Hide/encrypt starts a new document
    // with no name and encrypt-only 0, and it brings the explorer (10) to the front.
    QTest::newRow("hide/encrypt") << "hideEncrypt"
                                  << "new '' encrypt-only 0 | front: 10";
    QTest::newRow("unhide/decrypt") << "unhideDecrypt"
                                    << "ask to open | front: 10";
    QTest::newRow("cancel") << "cancelProcess"
                            << "cancel | front: 10";
    // Exit closes the window and leaves KeyLink 3D as the current component.
    QTest::newRow("exit") << "exit"
                          << "front: 11 | closed";
    // Entry names "componentN" pick the component with id N.
    QTest::newRow("explorer") << "component10"
                              << "front: 10";
    QTest::newRow("keylink 3d") << "component11"
                                << "front: 11";
    // The overlay shows over KeyLink 3D, which stays the exclusive view.
    QTest::newRow("password management") << "component12"
                                         << "front: 11";
    // The other entries leave the view in front alone. No sibling programs lie beside the test: Vault fails silently,
    // the others say so.
    QTest::newRow("vault") << "component13"
                           << "front: 11";
    // The desklock message below carries a code after a blank line; the wiper and quiet pad
    // messages do not.
    QTest::newRow("wiper")
        << "component14"
        << "message: The program wiper.exe could not be started. Please reinstall Devadire. | front: 11";
    QTest::newRow("desklock") << "component15"
                              << "message: The program desklock.exe could not be started. Please reinstall "
                                 "Devadire.\n\nSLKC0001 | front: 11";
    QTest::newRow("quiet pad") << "component16"
                               << "message: The program qpad.exe could not be started. Please reinstall Devadire. | "
                                  "front: 11";
    // Only the clipboard changes; the test body checks that it was emptied.
    QTest::newRow("delete clipboard") << "deleteClipboard"
                                      << "front: 11";
    QTest::newRow("configuration") << "configuration"
                                   << "dialog: configurationSheet | front: 11";
    QTest::newRow("help topics") << "helpTopics"
                                 << "help: index.html | front: 11";
    QTest::newRow("about") << "about"
                           << "dialog: aboutBox | front: 11";
    QTest::newRow("feedback") << "feedback"
                              << "address: https://www.divova.example/devadire/feedback/en | front: 11";
}

void TestMainWindow::everyMenuEntryReachesItsTarget()
{
    QFETCH(QString, action);
    QFETCH(QString, expected);
    // Starting from KeyLink 3D shows that the entries acting on the explorer bring it to the front.
    m_application->Components().SwitchTo(COMMAND_KEYLINK_3D);
    // For the KeyLink 3D entry itself the explorer is put in front first, so the row shows a real
    // switch to 11.
    if (action == QLatin1String("component11"))
        m_application->Components().SwitchTo(COMMAND_EXPLORER);
    // A known clipboard text makes the effect of deleteClipboard visible.
    QApplication::clipboard()->setText(QStringLiteral("secret"));
    // Every modal that opens is recorded by name and closed at once, so the triggered action can
    // return and the test carry on.
    ModalWatcher watcher([this](QWidget* modal) {
        m_modalSeen = modal->objectName();
        modal->close();
    });
    // Actions are looked up by object name; an unknown name gives null and fails here.
    QAction* entry = m_application->Window()->action(action);
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(observe(), expected);
    if (action == QLatin1String("deleteClipboard"))
        QVERIFY(QApplication::clipboard()->text().isEmpty());
    // Password management shows as an overlay: the explorer does not come to the front, and the
    // component reports itself active.
    if (action == QLatin1String("component12")) {
        QWidget* front = m_application->Window()->mainView()->currentWidget();
        QVERIFY(front != m_home->explorer);
        QVERIFY(m_application->Components().Find(COMMAND_PASSWORD_MANAGEMENT)->IsActive());
    }
}

void TestMainWindow::launcherFailureShowsItsMessage_data()
{
    // item is the out-bar position: 3 is vault, 5 desklock and 6 quiet pad, matching ids 13, 15
    // and 16. An empty ending means no message at all.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("icon");
    QTest::newRow("vault") << 3 << QString() << 0;
    QTest::newRow("desklock") << 5 << "desklock.exe could not be started. Please reinstall Devadire.\n\nSLKC0001"
                              << static_cast<int>(platform::MessageIcon::Error);
    QTest::newRow("quiet pad") << 6 << "qpad.exe could not be started. Please reinstall Devadire."
                               << static_cast<int>(platform::MessageIcon::None);
}

void TestMainWindow::launcherFailureShowsItsMessage()
{
    QFETCH(int, item);
    QFETCH(QString, ending);
    QFETCH(int, icon);
    m_application->Window()->outBar()->clickItem(item);
    const auto& shown = m_application->UserInterface().shownMessages();
    if (ending.isEmpty()) {
        QVERIFY(shown.empty());
        return;
    }
    // Exactly one message, checked by its ending only, because the text begins with the program's
    // path or name.
    QCOMPARE(shown.size(), size_t(1));
    QVERIFY2(QString::fromStdString(shown[0].text).endsWith(ending), shown[0].text.c_str());
    // The icon differs per launcher: desklock shows an error icon, quiet pad none.
    QCOMPARE(static_cast<int>(shown[0].icon), icon);
}

void TestMainWindow::missingHelpShowsTheBuiltInText()
{
    // A separate home and application whose help folder does not exist, so the fixture's
    // application keeps the real help.
    TestHome home;
    StartOptions options = home.options();
    options.helpFolder = home.path() + "/no-help-here";
    DevadireApplication application(options);
    application.UserInterface().setScripted(true);
    QVERIFY(application.Start({}).run);
    application.Window()->action(QStringLiteral("helpTopics"))->trigger();
    QVERIFY(!application.ShowHelp("IDH_CONTEXT_RANDOMMODULE"));
    const auto& shown = application.UserInterface().shownMessages();
    // The menu entry and the direct ShowHelp call each show the same error, giving two messages.
    QCOMPARE(shown.size(), size_t(2));
    for (const auto& message : shown) {
        QCOMPARE(QString::fromStdString(message.text),
                 QStringLiteral("Help file could not be found. Please contact support."));
        QCOMPARE(message.icon, platform::MessageIcon::Error);
    }
    // The shipped pages exist for every topic the components ask for.
    for (const char* topic : {"IDH_CONTEXT_RANDOMMODULE", "IDH_CONTEXT_GENERATEPASSWORD", "IDH_CONTEXT_PASSWORDMODULE"})
        QVERIFY2(m_application->ShowHelp(topic), topic);
}

void TestMainWindow::closesOnlyWhenEveryComponentAgrees()
{
    MainWindow* window = m_application->Window();
    // The explorer vetoes the close; close() reports false and the window stays up until the veto
    // is lifted.
    m_home->explorer->mayClose = false;
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    m_home->explorer->mayClose = true;
    QVERIFY(window->close());
}

void TestMainWindow::sessionMayEndOnlyWhileNothingIsOpen()
{
    // The session may end only while the explorer has no document open and is not busy; each flag
    // is reset before the next is tried.
    QVERIFY(m_application->SessionMayEnd());
    m_home->explorer->documentOpen = true;
    QVERIFY(!m_application->SessionMayEnd());
    m_home->explorer->documentOpen = false;
    m_home->explorer->busy = true;
    QVERIFY(!m_application->SessionMayEnd());
}

void TestMainWindow::progressShowsInTheStatusBar()
{
    MainWindow* window = m_application->Window();
    QtUserInterface& ui = m_application->UserInterface();
    ui.showProgress("Encrypting/hiding data...");
    // Values beyond 32 bits are scaled to the bar's range: 3 of 4 gives 750, so the bar counts up
    // to 1000.
    ui.setProgress(uint64_t(3) << 32, uint64_t(4) << 32);
    QVERIFY(window->progressBar()->isVisible());
    QCOMPARE(window->progressBar()->value(), 750);
    QCOMPARE(window->statusText()->text(), QStringLiteral("Encrypting/hiding data..."));
    ui.hideProgress();
    QVERIFY(!window->progressBar()->isVisible());
    // Hiding the progress restores the status text to "Ready".
    QCOMPARE(window->statusText()->text(), QStringLiteral("Ready"));
}

void TestMainWindow::droppedFileOpensInTheExplorer()
{
    MainWindow* window = m_application->Window();
    m_application->Components().SwitchTo(COMMAND_KEYLINK_3D);
    QMimeData data;
    // The web URL is skipped and only the local file is opened, with no target folder. The
    // explorer then comes to the front from KeyLink 3D.
    data.setUrls({QUrl(QStringLiteral("https://example.org/x.vef")), QUrl::fromLocalFile("/d/dropped.vef")});
    QVERIFY(window->openDropped(&data));
    QCOMPARE(m_home->explorer->calls, (std::vector<std::string>{"open /d/dropped.vef into ''"}));
    QCOMPARE(m_application->Components().Current(), COMMAND_EXPLORER);
    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    // Data without file URLs is refused.
    QVERIFY(!window->openDropped(&text));
}

void TestMainWindow::splashClosesOnAKeyAndSwallowsIt()
{
    MainWindow* window = m_application->Window();
    auto* splash = new SplashWindow(QPixmap(40, 30));
    QSignalSpy closed(splash, &SplashWindow::closed);
    splash->start();
    QVERIFY(splash->isVisible());
    // Escape is sent to the main window, not the splash; the splash closes once and the main
    // window stays visible.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The application's event filter sees the key before the window does, and keeps it.
    QVERIFY(QApplication::sendEvent(window, &press));
    QCOMPARE(closed.count(), 1);
    QVERIFY(window->isVisible());
    // The timer closes a splash nobody touched.
    auto* untouched = new SplashWindow(QPixmap(40, 30));
    QSignalSpy timedOut(untouched, &SplashWindow::closed);
    untouched->start();
    // A splash left alone closes by its timer; four times its show time leaves a margin for a slow
    // run.
    QVERIFY(timedOut.wait(SplashWindow::SHOW_MILLISECONDS * 4));
}

// Runs the test functions, each between init and cleanup.
QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
