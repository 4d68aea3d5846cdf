/*
 * Tests how the application starts and ends, each with its own fake home and application. They
 * cover the start order and the settings reaching the components, German texts from the
 * environment, a second instance answered No or Yes, a missing external component, a second file
 * name on the command line, and shutdown saving the settings once. The hand-over tests write a
 * shared block, made by block(), before starting with a shell switch. They then check which
 * explorer call ran, whether the start ends, and that the waiting shell side's event is set and
 * the block removed. Malformed blocks must run nothing yet still release that side.
 */
#include "DesktopTestSupport.h"

#include "app/CAppComponentManager.h"
#include "app/LocalisedStrings.h"
#include "app/Settings.h"
#include "desktop/HandOverBlock.h"
#include "desktop/MainWindow.h"
#include "desktop/OutBar.h"
#include "platform/InterProcess.h"
#include "platform/RegistryStore.h"

#include <QAction>
#include <QStackedWidget>
#include <QtTest>

using namespace devadire;
using namespace devadire::desktop;
using namespace devadire::desktop::test;

// Lets std::vector<std::string> serve as a QTest data column.
Q_DECLARE_METATYPE(std::vector<std::string>)

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void startsInTheFixedOrder();
    void germanEnvironmentGivesGermanTexts();
    void secondStartAnsweredNoEndsAndSetsTheEvent();
    void secondStartAnsweredYesRuns();
    void missingExternalComponentEndsTheStart_data();
    void missingExternalComponentEndsTheStart();
    void secondFileNameIsRefusedWithItsCode();
    void handOverRunsItsOperation_data();
    void handOverRunsItsOperation();
    void hostileHandOverRunsNothing_data();
    void hostileHandOverRunsNothing();
    void shutdownSavesTheSettingsOnce();

private:
    static std::vector<uint8_t> block(uint32_t operation, const std::vector<std::string>& paths);
};

// Block layout: the operation and the path count as 32-bit words, low byte first, then each path
// followed by a NUL. For example, block(103, {"/d/a"}) is 8 header bytes plus 5 path bytes, 13 in
// all.
std::vector<uint8_t> TestStartup::block(uint32_t operation, const std::vector<std::string>& paths)
{
    std::vector<uint8_t> bytes;
    for (uint32_t value : {operation, static_cast<uint32_t>(paths.size())}) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    for (const std::string& path : paths) {
        bytes.insert(bytes.end(), path.begin(), path.end());
        bytes.push_back(0);
    }
    return bytes;
}

void TestStartup::startsInTheFixedOrder()
{
    TestHome home;
    // A setting stored by an earlier run must reach the components.
    platform::RegistryStore::forCurrentUser().WriteProfileInt("Settings", "EncryptOnly", 1);
    auto application = home.application();
    StartResult result = application->Start({});
    QVERIFY(result.run);

    CAppComponentManager& manager = application->Components();
    // All eight components are initialised, and the explorer is told initialise, settings and
    // started, in that order.
    QCOMPARE(manager.Count(), size_t(8));
    for (size_t index = 0; index < manager.Count(); ++index)
        QVERIFY2(manager.At(index).IsInitialised(), manager.At(index).Title().c_str());
    QCOMPARE(home.explorer->notifications, (std::vector<std::string>{"initialise", "settings", "started"}));
    QCOMPARE(home.explorer->appliedEncryptOnly, 1);
    // 120 is the header width given for English texts; the German test expects 75.
    QCOMPARE(home.explorerHeaderWidth, 120);
    // The explorer is in front and shows in the main view.
    QCOMPARE(manager.Current(), COMMAND_EXPLORER);
    QCOMPARE(application->Window()->mainView()->currentWidget(), home.explorer);
    QVERIFY(application->Window()->isVisible());
    // Every start tells other parts where the program lies.
    QVERIFY(!ReadExeDir().empty());
    QVERIFY(application->UserInterface().shownMessages().empty());
}

void TestStartup::germanEnvironmentGivesGermanTexts()
{
    TestHome home;
    // The language comes from LC_ALL, read when the application is made. SetActiveLanguage at the
    // end puts English back for the tests that follow.
    qputenv("LC_ALL", "de_DE.UTF-8");
    auto application = home.application();
    QVERIFY(application->Start({}).run);
    QCOMPARE(home.explorerHeaderWidth, 75);
    QCOMPARE(application->Window()->action(QStringLiteral("configuration"))->text(),
             QStringLiteral("&Konfiguration..."));
    QCOMPARE(application->Window()->outBar()->itemText(2), QStringLiteral("Passwort-Management"));
    application->Shutdown();
    SetActiveLanguage(platform::Language::English);
}

void TestStartup::secondStartAnsweredNoEndsAndSetsTheEvent()
{
    TestHome home;
    // Holding the instance lock makes this start see a running instance. The event is created so
    // the test can see it being set.
    auto running = platform::FileLock::acquire(home.session.instanceLock, platform::FileLock::Wait::No);
    QVERIFY(!running.isError());
    auto event = platform::NamedEvent::create(home.session.handOverEvent);
    QVERIFY(!event.isError());

    auto application = home.application();
    application->UserInterface().setNextAnswer(platform::ANSWER_NO);
    StartResult result = application->Start({});
    // Answering No ends the start with exit code 0 and nothing to shut down, after one Yes/No
    // question about the running program.
    QVERIFY(!result.run);
    QCOMPARE(result.exitCode, 0);
    QVERIFY(!result.shutdownNeeded);
    const auto& shown = application->UserInterface().shownMessages();
    QCOMPARE(shown.size(), size_t(1));
    QVERIFY(shown[0].text.find("already running") != std::string::npos);
    QCOMPARE(shown[0].buttons, platform::MessageButtons::YesNo);
    // The running instance's event is set within a second; the named event is removed at the end
    // so no later test inherits it.
    QVERIFY(event.value().wait(1000));
    // Nothing else started: no components, no window.
    QCOMPARE(application->Components().Count(), size_t(0));
    QVERIFY(!application->Window());
    platform::NamedEvent::remove(home.session.handOverEvent);
}

void TestStartup::secondStartAnsweredYesRuns()
{
    TestHome home;
    auto running = platform::FileLock::acquire(home.session.instanceLock, platform::FileLock::Wait::No);
    QVERIFY(!running.isError());
    auto application = home.application();
    application->UserInterface().setNextAnswer(platform::ANSWER_YES);
    // Answering Yes starts normally even though the lock is held.
    QVERIFY(application->Start({}).run);
    QVERIFY(application->Window()->isVisible());
}

void TestStartup::missingExternalComponentEndsTheStart_data()
{
    // position picks which external component is made unavailable, in the order password,
    // generator, random, carrier creator and converter.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");
    QTest::newRow("password") << 0 << "INTERNAL ERROR: Password Component Init Error";
    QTest::newRow("generator") << 1 << "INTERNAL ERROR: PWGenerate Component Init Error";
    QTest::newRow("random") << 2 << "INTERNAL ERROR: Random Component Init Error";
    QTest::newRow("carrier") << 3 << "INTERNAL ERROR: CarrierCreator Component Init Error";
    QTest::newRow("converter") << 4 << "INTERNAL ERROR: GConvert Component Init Error";
}

void TestStartup::missingExternalComponentEndsTheStart()
{
    QFETCH(int, position);
    QFETCH(QString, message);
    TestHome home;
    StartOptions options = home.options();
    options.unavailableComponent = static_cast<size_t>(position);
    DevadireApplication application(options);
    application.UserInterface().setScripted(true);
    StartResult result = application.Start({});
    QVERIFY(!result.run);
    // The start fails with exit code 1 after one error message naming the component, and no
    // components remain.
    QCOMPARE(result.exitCode, 1);
    const auto& shown = application.UserInterface().shownMessages();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(shown[0].text), message);
    QCOMPARE(shown[0].icon, platform::MessageIcon::Error);
    QCOMPARE(application.Components().Count(), size_t(0));
}

void TestStartup::secondFileNameIsRefusedWithItsCode()
{
    TestHome home;
    auto application = home.application();
    // "-style" between the two paths is not taken as a file name. Only the second path is refused,
    // with code CMDL0001, and the first is opened with no target folder.
    QVERIFY(application->Start({"/data/first.vef", "-style", "/data/second.vef"}).run);
    const auto& shown = application->UserInterface().shownMessages();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(shown[0].text),
             QStringLiteral("Cannot decrypt/unhide more than one file at a time.\n\nCMDL0001"));
    QCOMPARE(shown[0].icon, platform::MessageIcon::Error);
    // The first file stays and is opened, without password or target folder.
    QCOMPARE(home.explorer->calls, (std::vector<std::string>{"open /data/first.vef into ''"}));
}

void TestStartup::handOverRunsItsOperation_data()
{
    // result is what the fake explorer's operation returns; exits says whether the start then
    // ends, with run false and a shutdown needed.
    QTest::addColumn<uint>("operation");
    QTest::addColumn<std::vector<std::string>>("paths");
    QTest::addColumn<int>("result");
    QTest::addColumn<std::vector<std::string>>("calls");
    QTest::addColumn<bool>("exits");
    using Paths = std::vector<std::string>;
    // 103 and 104 protect all paths, with encrypt-only 1 and 0, and end the start only on success.
    QTest::newRow("103 encrypt") << 103u << Paths{"/d/a", "/d/b"} << 1 << Paths{"protect /d/a,/d/b encrypt-only 1"}
                                 << true;
    QTest::newRow("103 failed") << 103u << Paths{"/d/a"} << 0 << Paths{"protect /d/a encrypt-only 1"} << false;
    QTest::newRow("104 hide") << 104u << Paths{"/d/a"} << 1 << Paths{"protect /d/a encrypt-only 0"} << true;
    // Open operations take only the first path and keep running.
    QTest::newRow("105 open") << 105u << Paths{"/d/x.vef", "/d/y.vef"} << 1 << Paths{"open /d/x.vef into ''"} << false;
    QTest::newRow("108 open") << 108u << Paths{"/d/x.vef"} << 1 << Paths{"open /d/x.vef into ''"} << false;
    QTest::newRow("107 new") << 107u << Paths{"/d/new.vef"} << 1 << Paths{"new '/d/new.vef' encrypt-only 0"} << false;
    // The restore operations open the file into its own folder, "/d/e/x.bmp" into "/d/e/", and end
    // the start only on success.
    QTest::newRow("109 restore") << 109u << Paths{"/d/e/x.bmp"} << 1 << Paths{"open /d/e/x.bmp into '/d/e/'"} << true;
    QTest::newRow("110 restore failed") << 110u << Paths{"/d/x.wav"} << 0 << Paths{"open /d/x.wav into '/d/'"} << false;
    // An unknown operation or an empty path list runs nothing, yet the paths still count as
    // received.
    QTest::newRow("106 unknown") << 106u << Paths{"/d/a"} << 1 << Paths{} << false;
    QTest::newRow("103 without paths") << 103u << Paths{} << 1 << Paths{} << false;
    QTest::newRow("105 without paths") << 105u << Paths{} << 1 << Paths{} << false;
    QTest::newRow("107 without paths") << 107u << Paths{} << 1 << Paths{} << false;
    QTest::newRow("109 without paths") << 109u << Paths{} << 1 << Paths{} << false;
}

void TestStartup::handOverRunsItsOperation()
{
    QFETCH(uint, operation);
    QFETCH(std::vector<std::string>, paths);
    QFETCH(int, result);
    QFETCH(std::vector<std::string>, calls);
    QFETCH(bool, exits);
    TestHome home;
    auto event = platform::NamedEvent::create(home.session.handOverEvent);
    QVERIFY(!event.isError());
    QVERIFY(!platform::writeSharedBlock(home.session.handOverBlock, block(operation, paths)).isError());

    StartOptions options = home.options();
    auto factory = options.explorerFactory;
    // Wraps the usual factory, so the page the application builds returns this row's result before
    // the hand-over runs.
    options.explorerFactory = [&](CAppComponentManager& manager, platform::IUserInterface& ui, int width) {
        ExplorerPage* page = factory(manager, ui, width);
        home.explorer->result = result;
        return page;
    };
    DevadireApplication application(options);
    application.UserInterface().setScripted(true);
    // "-Shell" makes the start read the hand-over block.
    StartResult started = application.Start({"-Shell"});

    QCOMPARE(home.explorer->calls, calls);
    QCOMPARE(started.run, !exits);
    QCOMPARE(started.shutdownNeeded, exits);
    QVERIFY(application.CommandLine().shellDataReceived);
    QCOMPARE(application.CommandLine().shellFiles, paths);
    // The shell side learns that the block was taken, and the block is gone.
    QVERIFY(event.value().wait(1000));
    // Reading the block fails once it has been taken and removed.
    QVERIFY(platform::readSharedBlock(home.session.handOverBlock, 4096).isError());
    platform::NamedEvent::remove(home.session.handOverEvent);
}

void TestStartup::hostileHandOverRunsNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    auto raw = [](const std::vector<uint8_t>& bytes) {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    };
    // cut loses the NUL after its last path. lying has byte 4, the low byte of the count, set to 9
    // though one path follows.
    std::vector<uint8_t> cut = block(105, {"/d/x.vef"});
    cut.pop_back();
    std::vector<uint8_t> lying = block(103, {"/d/a"});
    lying[4] = 9;
    // Three bytes, fewer than the 8-byte header.
    QTest::newRow("shorter than the header") << QByteArray("\x67\x00\x00", 3);
    QTest::newRow("count beyond the block") << raw(lying);
    QTest::newRow("path without terminator") << raw(cut);
    // One path of 260 bytes makes the whole block be refused, the valid "/d/a" with it.
    QTest::newRow("path of 260 bytes") << raw(block(103, {"/d/a", std::string(260, 'x')}));
}

void TestStartup::hostileHandOverRunsNothing()
{
    QFETCH(QByteArray, bytes);
    TestHome home;
    auto event = platform::NamedEvent::create(home.session.handOverEvent);
    QVERIFY(!event.isError());
    QVERIFY(!platform::writeSharedBlock(home.session.handOverBlock, std::vector<uint8_t>(bytes.begin(), bytes.end()))
                 .isError());
    auto application = home.application();
    // "/Shell" also asks for the hand-over; a bad block must not stop the start, call the explorer
    // or count as received data.
    QVERIFY(application->Start({"/Shell"}).run);
    QVERIFY(home.explorer->calls.empty());
    QVERIFY(!application->CommandLine().shellDataReceived);
    QVERIFY(application->CommandLine().shellFiles.empty());
    // The waiting shell side is still released.
    QVERIFY(event.value().wait(1000));
    platform::NamedEvent::remove(home.session.handOverEvent);
}

void TestStartup::shutdownSavesTheSettingsOnce()
{
    TestHome home;
    auto application = home.application();
    QVERIFY(application->Start({}).run);
    // Changed after the start, so the value saved at shutdown can only come from this call.
    application->Settings().Set(SETTING_KEEP_TIME_STAMP, CTypedValue::Byte(0));
    application->Shutdown();
    QVERIFY(application->IsShutDown());
    QCOMPARE(application->Components().Count(), size_t(0));
    platform::RegistryStore store = platform::RegistryStore::forCurrentUser();
    // 7 is a default no saved value uses, so reading 0 and 1 proves both settings were written.
    QCOMPARE(store.GetProfileInt("Settings", "KeepTimeStamp", 7), 0);
    QCOMPARE(store.GetProfileInt("Settings", "FolderExplorerViewType", 7), 1);
    // The second run does nothing, and the marker is free for the next instance.
    store.WriteProfileInt("Settings", "KeepTimeStamp", 1);
    // A second Shutdown must not save again: the 1 written directly to the store survives.
    application->Shutdown();
    QCOMPARE(store.GetProfileInt("Settings", "KeepTimeStamp", 7), 1);
    // The instance lock is released, so a new instance could take it without waiting.
    QVERIFY(!platform::FileLock::acquire(home.session.instanceLock, platform::FileLock::Wait::No).isError());
}

// Runs every test function in order.
QTEST_MAIN(TestStartup)
#include "TestStartup.moc"
