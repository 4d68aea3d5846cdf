/*
 * Drives the configuration sheet in two ways: inside a started application, where a scripted modal
 * watcher clicks through it, and on its own through load and store. The application tests check
 * what OK and Cancel leave in the current user's registry store, in the application's settings and
 * in the recording explorer's notifications. The standalone tests pass chosen values through a
 * CValueSet and back, and feed the browse button a scripted file name.
 */
#include "DesktopTestSupport.h"

#include "app/Settings.h"
#include "desktop/ConfigurationSheet.h"
#include "desktop/FileDialog.h"
#include "platform/RegistryStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace devadire;
using namespace devadire::desktop;
using namespace devadire::desktop::test;

class TestConfigurationSheet : public QObject
{
    Q_OBJECT

private slots:
    void okWritesTheRegistryAndBroadcasts();
    void cancelChangesNothing();
    void protectionChoicesSurviveLoadAndStore_data();
    void protectionChoicesSurviveLoadAndStore();
    void browseTakesOnlyARealPath_data();
    void browseTakesOnlyARealPath();
};

// Starting the application applies the stored settings to the explorer, so appliedEncryptOnly
// reads 0 before the sheet is touched. After OK it reads 1 and the last notification is settings,
// which shows that Configure also passes the new values to the explorer.
void TestConfigurationSheet::okWritesTheRegistryAndBroadcasts()
{
    TestHome home;
    auto application = home.application();
    QVERIFY(application->Start({}).run);
    QCOMPARE(home.explorer->appliedEncryptOnly, 0);

    // The watcher polls every 10 ms from the event loop that the modal sheet runs, so its lambda
    // executes while Configure is still blocked waiting for the sheet.
    ModalWatcher watcher([](QWidget* modal) {
        auto* sheet = qobject_cast<ConfigurationSheet*>(modal);
        QVERIFY(sheet);
        // The sheet opens with the defaults.
        QVERIFY(sheet->keepTimeStamp()->isChecked());
        QVERIFY(!sheet->encryptOnly()->isChecked());
        QVERIFY(sheet->useSmartCard()->isChecked());
        QVERIFY(sheet->passwordFile()->text().isEmpty());
        QCOMPARE(sheet->protectionFormat()->currentIndex(), 0);
        QCOMPARE(sheet->embedding()->currentIndex(), 0);
        QVERIFY(sheet->askBeforeVisibleHiding()->isChecked());
        sheet->protectionFormat()->setCurrentIndex(1);
        sheet->embedding()->setCurrentIndex(1);
        sheet->askBeforeVisibleHiding()->click();
        sheet->keepTimeStamp()->click();
        sheet->encryptOnly()->click();
        sheet->useSmartCard()->click();
        sheet->passwordFile()->setText(QStringLiteral("/home/ann/passwörter.vef"));
        sheet->okButton()->click();
    });
    QVERIFY(application->Configure());

    platform::RegistryStore store = platform::RegistryStore::forCurrentUser();
    // Every read falls back to 7, a value none of these keys takes, so a key that was never
    // written fails the comparison instead of passing on a default.
    QCOMPARE(store.GetProfileInt("Settings", "KeepTimeStamp", 7), 0);
    QCOMPARE(store.GetProfileInt("Settings", "EncryptOnly", 7), 1);
    QCOMPARE(store.GetProfileInt("Settings", "UseSmartCard", 7), 0);
    QCOMPARE(store.GetProfileString("Settings", "DefaultPWManagementFile"), std::string("/home/ann/passwörter.vef"));
    QCOMPARE(store.GetProfileInt("Settings", "ProtectionFormat", 7), 1);
    // The embedding combo was moved to index 1, yet the store holds 0, so combo positions and
    // stored values do not coincide. The data rows below pin the same mapping from the settings
    // side.
    QCOMPARE(store.GetProfileInt("Settings", "Embedding", 7), 0);
    QCOMPARE(store.GetProfileInt("Settings", "AskBeforeVisibleHiding", 7), 0);
    QCOMPARE(home.explorer->appliedEncryptOnly, 1);
    QCOMPARE(home.explorer->notifications.back(), std::string("settings"));
}

void TestConfigurationSheet::cancelChangesNothing()
{
    TestHome home;
    auto application = home.application();
    QVERIFY(application->Start({}).run);
    const size_t broadcasts = home.explorer->notifications.size();
    platform::RegistryStore store = platform::RegistryStore::forCurrentUser();
    // Whether the key already exists depends on what Start wrote, so the test records its
    // existence before and compares it afterwards instead of assuming either way.
    const bool savedBefore
        = store.findInteger(platform::Hive::CurrentUser, platform::SETTINGS_KEY, "EncryptOnly").value().has_value();

    ModalWatcher watcher([](QWidget* modal) {
        auto* sheet = qobject_cast<ConfigurationSheet*>(modal);
        QVERIFY(sheet);
        sheet->encryptOnly()->click();
        sheet->cancelButton()->click();
    });
    // Cancel makes Configure return false. The in-memory setting keeps its 0 although the box was
    // clicked, and the notification count still equals the one taken right after Start.
    QVERIFY(!application->Configure());
    QCOMPARE(application->Settings().GetByte(SETTING_ENCRYPT_ONLY, 7), uint8_t(0));
    QCOMPARE(store.findInteger(platform::Hive::CurrentUser, platform::SETTINGS_KEY, "EncryptOnly").value().has_value(),
             savedBefore);
    QCOMPARE(home.explorer->notifications.size(), broadcasts);
}

void TestConfigurationSheet::protectionChoicesSurviveLoadAndStore_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("embedding");
    QTest::addColumn<int>("ask");
    QTest::newRow("classic, ±1, ask") << 0 << 1 << 1;
    QTest::newRow("sealed, replace, quiet") << 1 << 0 << 0;
}

// Calling load and then store must hand each byte back unchanged; the fallback of 7 catches any
// value that store leaves out.
void TestConfigurationSheet::protectionChoicesSurviveLoadAndStore()
{
    QFETCH(int, format);
    QFETCH(int, embedding);
    QFETCH(int, ask);
    CValueSet settings;
    SetDefaults(settings);
    settings.SetByte(SETTING_PROTECTION_FORMAT, uint8_t(format));
    settings.SetByte(SETTING_EMBEDDING, uint8_t(embedding));
    settings.SetByte(SETTING_ASK_BEFORE_VISIBLE_HIDING, uint8_t(ask));
    ConfigurationSheet sheet;
    sheet.load(settings);
    CValueSet stored;
    sheet.store(stored);
    QCOMPARE(int(stored.GetByte(SETTING_PROTECTION_FORMAT, 7)), format);
    QCOMPARE(int(stored.GetByte(SETTING_EMBEDDING, 7)), embedding);
    QCOMPARE(int(stored.GetByte(SETTING_ASK_BEFORE_VISIBLE_HIDING, 7)), ask);
}

// An empty name is how the scripted dialog reports a cancel. A one-character name is refused in
// the same way, so only a longer name replaces the loaded path.
void TestConfigurationSheet::browseTakesOnlyARealPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("kept");
    QTest::newRow("a file") << "/home/ann/list.vef"
                            << "/home/ann/list.vef";
    QTest::newRow("cancelled") << ""
                               << "/old.vef";
    QTest::newRow("one character") << "x"
                                   << "/old.vef";
}

void TestConfigurationSheet::browseTakesOnlyARealPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, kept);
    ConfigurationSheet sheet;
    CValueSet settings;
    SetDefaults(settings);
    settings.Set(SETTING_DEFAULT_PW_MANAGEMENT_FILE, CTypedValue::Text("/old.vef"));
    sheet.load(settings);
    // The scripted name answers the next file dialog, which here is the one the browse button
    // opens.
    FileDialog::instance().setNextFileName(chosen);
    sheet.browseButton()->click();
    QCOMPARE(sheet.passwordFile()->text(), kept);
    sheet.store(settings);
    QCOMPARE(QString::fromStdString(settings.GetText(SETTING_DEFAULT_PW_MANAGEMENT_FILE)), kept);
}

QTEST_MAIN(TestConfigurationSheet)
#include "TestConfigurationSheet.moc"
