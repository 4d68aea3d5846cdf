// The component dialogs through their widgets.
#include "DesktopTestSupport.h"
#include "app/LocalisedStrings.h"
#include "desktop/CarrierChooser.h"
#include "desktop/FileDialog.h"
#include "desktop/GeneratorDialog.h"
#include "desktop/PasswordDialog.h"
#include "desktop/RandomCollectorDialog.h"
#include "providers/CPathCarrierCreator.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace devadire;
using namespace devadire::desktop;

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void passwordDialogEnablesOkOnlyForUsableInput_data();
    void passwordDialogEnablesOkOnlyForUsableInput();
    void passwordStrengthGrowsWithLengthAndKinds();
    void carrierChooserRefusesACarrierTooSmallAndAsksAgain();
    void generatorFollowsLengthAndKinds();
    void randomCollectorNeedsEventsAndGivesTheBytes();
};

void TestDialogs::passwordDialogEnablesOkOnlyForUsableInput_data()
{
    QTest::addColumn<bool>("newPassword");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("again");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<bool>("differShown");
    QTest::newRow("existing, empty") << false << ""
                                     << "" << false << false;
    QTest::newRow("existing, typed") << false << "secret"
                                     << "" << true << false;
    QTest::newRow("new, not repeated") << true << "secret"
                                       << "" << false << false;
    QTest::newRow("new, repeated wrong") << true << "secret"
                                         << "secreT" << false << true;
    QTest::newRow("new, repeated") << true << "secret"
                                   << "secret" << true << false;
}

void TestDialogs::passwordDialogEnablesOkOnlyForUsableInput()
{
    QFETCH(bool, newPassword);
    QFETCH(QString, typed);
    QFETCH(QString, again);
    QFETCH(bool, okEnabled);
    QFETCH(bool, differShown);
    PasswordDialog dialog(QStringLiteral("Password for x.vef"), newPassword);
    dialog.show();
    auto* confirmation = dialog.findChild<QLineEdit*>("confirmation");
    QCOMPARE(confirmation->isVisible(), newPassword);
    QTest::keyClicks(dialog.findChild<QLineEdit*>("password"), typed);
    if (newPassword)
        QTest::keyClicks(confirmation, again);
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QCOMPARE(ok->isEnabled(), okEnabled);
    bool differ = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        differ |= label->isVisible() && label->text() == QString::fromStdString(GetString(2228));
    QCOMPARE(differ, differShown);
    if (okEnabled) {
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(dialog.takePassword().str()), typed);
        QVERIFY(dialog.findChild<QLineEdit*>("password")->text().isEmpty()); // wiped from the field
    }
}

void TestDialogs::passwordStrengthGrowsWithLengthAndKinds()
{
    const QStringList weakToStrong = {"", "abc", "abcdefgh", "abcdEFGH", "abcdEF12", "abcdEF1!", "abcdEF1!xyzUVW89"};
    for (int index = 1; index < weakToStrong.size(); ++index)
        QVERIFY2(PasswordDialog::Strength(weakToStrong[index - 1]) < PasswordDialog::Strength(weakToStrong[index]),
                 qPrintable(weakToStrong[index]));
    QCOMPARE(PasswordDialog::Strength(QString(200, 'a')), 100);
}

void TestDialogs::carrierChooserRefusesACarrierTooSmallAndAsksAgain()
{
    QTemporaryDir folder;
    const std::string small = folder.filePath("small.bmp").toStdString();
    CarrierPaths made;
    QCOMPARE(CPathCarrierCreator({small, true, false, {}}).ChooseCarrierForBytes(100, made),
             ICarrierCreatorComponent::CHOICE_OK);
    const uint32_t capacity = CPathCarrierCreator::MeasureCapacity(small).value();

    std::vector<std::string> reported;
    CarrierChooser chooser([&](const std::string& message) { reported.push_back(message); });

    // Too small: refused with its capacity, then the dialog again; cancelled there.
    FileDialog::instance().setNextFileName(QString::fromStdString(small));
    FileDialog::instance().setNextFileName({});
    CarrierPaths paths;
    QCOMPARE(chooser.ChooseCarrierForBytes(capacity + 1, paths), CPathCarrierCreator::CHOICE_FAILED);
    QCOMPARE(reported.size(), size_t(1));
    QVERIFY2(reported[0].find(std::to_string(capacity)) != std::string::npos, reported[0].c_str());

    // Large enough: taken as it is; a new name gets a new carrier.
    FileDialog::instance().setNextFileName(QString::fromStdString(small));
    QCOMPARE(chooser.ChooseCarrierForBytes(capacity, paths), ICarrierCreatorComponent::CHOICE_OK);
    QCOMPARE(paths.chosen, small);
    const std::string fresh = folder.filePath("fresh.bmp").toStdString();
    FileDialog::instance().setNextFileName(QString::fromStdString(fresh));
    QCOMPARE(chooser.ChooseCarrierForBytes(5000, paths), ICarrierCreatorComponent::CHOICE_OK);
    QVERIFY(CPathCarrierCreator::MeasureCapacity(fresh).value() >= 5000);
    QCOMPARE(reported.size(), size_t(1));
}

void TestDialogs::generatorFollowsLengthAndKinds()
{
    GeneratorDialog dialog(12, CharacterClass::ALL);
    dialog.show();
    auto* generated = dialog.findChild<QLineEdit*>("generated");
    QCOMPARE(generated->text().size(), 12);

    // Digits only, 20 long.
    for (const char* name : {"lower", "upper", "punctuation"})
        dialog.findChild<QCheckBox*>(name)->click();
    dialog.findChild<QSpinBox*>("length")->setValue(20);
    QCOMPARE(generated->text().size(), 20);
    QVERIFY2(QRegularExpression("^[0-9]{20}$").match(generated->text()).hasMatch(), qPrintable(generated->text()));

    // "Generate" draws again; no kind at all leaves nothing to accept.
    const QString first = generated->text();
    QTest::mouseClick(dialog.findChild<QPushButton*>("generate"), Qt::LeftButton);
    QVERIFY(generated->text() != first);
    dialog.findChild<QCheckBox*>("digits")->click();
    QVERIFY(generated->text().isEmpty());
    QVERIFY(!dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
}

void TestDialogs::randomCollectorNeedsEventsAndGivesTheBytes()
{
    RandomCollectorDialog dialog(100);
    dialog.show();
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QWidget* pad = dialog.findChild<QWidget*>("pad");
    QTest::keyClicks(pad, QString(dialog.EventsNeeded() - 1, 'k'));
    QVERIFY(!ok->isEnabled());
    QTest::keyClick(pad, Qt::Key_Space);
    QCOMPARE(dialog.EventsCollected(), dialog.EventsNeeded());
    QVERIFY(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    std::vector<uint8_t> bytes = dialog.takeBytes();
    QCOMPARE(bytes.size(), size_t(100));
    QVERIFY(std::count(bytes.begin(), bytes.end(), 0) < 10); // not a zero block
}

QTEST_MAIN(TestDialogs)
#include "TestDialogs.moc"
