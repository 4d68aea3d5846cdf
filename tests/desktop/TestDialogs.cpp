// The component dialogs through their widgets.
#include "DesktopTestSupport.h"
#include "app/LocalisedStrings.h"
#include "desktop/CarrierChooser.h"
#include "desktop/FileDialog.h"
#include "desktop/GeneratorDialog.h"
#include "desktop/GraphicConverterDialog.h"
#include "desktop/PasswordDialog.h"
#include "desktop/RandomCollectorDialog.h"
#include "providers/CPathCarrierCreator.h"
#include "providers/CPictureConverterComponent.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

using namespace devadire;
using namespace devadire::desktop;
using namespace devadire::desktop::test;

// Exercises each component dialog through child widgets found by object name, and also covers the
// carrier chooser, the graphic converter called from a worker thread, and the thumbnail helpers.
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
    void converterWritesOnlyWhatTheUserConfirms_data();
    void converterWritesOnlyWhatTheUserConfirms();
    void thumbnailFitsThePictureIntoItsSquare();
};

namespace {

// Gives an empty array when the file cannot be opened, so a missing output compares unequal to any
// real bitmap.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// For an existing password, any typed text enables OK. A new password also needs the confirmation
// to match exactly. Only a non-empty mismatch, such as the row that changes one letter's case,
// shows the differ label; an empty confirmation shows nothing.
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
    // The confirmation field is visible only when the dialog asks for a new password. The show()
    // call above is needed because isVisible is false for every widget of a hidden dialog.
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
        // takePassword hands the text over, and the password field is empty afterwards.
        QCOMPARE(QString::fromStdString(dialog.takePassword().str()), typed);
        QVERIFY(dialog.findChild<QLineEdit*>("password")->text().isEmpty()); // wiped from the field
    }
}

void TestDialogs::passwordStrengthGrowsWithLengthAndKinds()
{
    // Each string adds length or a character kind and must score strictly higher than the one
    // before it; on failure, the message names the string that did not rise.
    const QStringList weakToStrong = {"", "abc", "abcdefgh", "abcdEFGH", "abcdEF12", "abcdEF1!", "abcdEF1!xyzUVW89"};
    for (int index = 1; index < weakToStrong.size(); ++index)
        QVERIFY2(PasswordDialog::Strength(weakToStrong[index - 1]) < PasswordDialog::Strength(weakToStrong[index]),
                 qPrintable(weakToStrong[index]));
    // Two hundred copies of a single letter score 100, so length alone reaches the top of the
    // scale.
    QCOMPARE(PasswordDialog::Strength(QString(200, 'a')), 100);
}

void TestDialogs::carrierChooserRefusesACarrierTooSmallAndAsksAgain()
{
    QTemporaryDir folder;
    const std::string small = folder.filePath("small.bmp").toStdString();
    CarrierPaths made;
    // A carrier built for 100 bytes is measured to get its exact capacity, which the chooser is
    // then asked to exceed by one byte.
    QCOMPARE(CPathCarrierCreator({small, true, false, {}}).ChooseCarrierForBytes(100, made),
             ICarrierCreatorComponent::CHOICE_OK);
    const uint32_t capacity = CPathCarrierCreator::MeasureCapacity(small).value();

    std::vector<std::string> reported;
    CarrierChooser chooser([&](const std::string& message) { reported.push_back(message); });

    // Too small: refused with its capacity, then the dialog again; cancelled there.
    FileDialog::instance().setNextFileName(QString::fromStdString(small));
    // File names are queued. The first one answers the first dialog with the too-small carrier;
    // this empty one cancels the dialog that is shown again after the refusal.
    FileDialog::instance().setNextFileName({});
    CarrierPaths paths;
    // A request for capacity + 1 bytes is refused and reported once, with the capacity in the
    // report's text. The cancelled second dialog then turns the whole call into CHOICE_FAILED.
    QCOMPARE(chooser.ChooseCarrierForBytes(capacity + 1, paths), CPathCarrierCreator::CHOICE_FAILED);
    QCOMPARE(reported.size(), size_t(1));
    QVERIFY2(reported[0].find(std::to_string(capacity)) != std::string::npos, reported[0].c_str());

    // Large enough: taken as it is; a new name gets a new carrier.
    FileDialog::instance().setNextFileName(QString::fromStdString(small));
    // Exactly capacity bytes fit, so the existing file is taken as it is and nothing is reported.
    QCOMPARE(chooser.ChooseCarrierForBytes(capacity, paths), ICarrierCreatorComponent::CHOICE_OK);
    QCOMPARE(paths.chosen, small);
    const std::string fresh = folder.filePath("fresh.bmp").toStdString();
    FileDialog::instance().setNextFileName(QString::fromStdString(fresh));
    // A name with no file behind it makes the chooser create a carrier holding at least 5000
    // bytes; the report count stays at 1.
    QCOMPARE(chooser.ChooseCarrierForBytes(5000, paths), ICarrierCreatorComponent::CHOICE_OK);
    QVERIFY(CPathCarrierCreator::MeasureCapacity(fresh).value() >= 5000);
    QCOMPARE(reported.size(), size_t(1));
}

void TestDialogs::generatorFollowsLengthAndKinds()
{
    // The dialog draws a password as soon as it is built, so the field already holds 12
    // characters.
    GeneratorDialog dialog(12, CharacterClass::ALL);
    dialog.show();
    auto* generated = dialog.findChild<QLineEdit*>("generated");
    QCOMPARE(generated->text().size(), 12);

    // Digits only, 20 long.
    for (const char* name : {"lower", "upper", "punctuation"})
        dialog.findChild<QCheckBox*>(name)->click();
    // Unchecking the other three kinds leaves only digits, and changing the length draws a new
    // password at once.
    dialog.findChild<QSpinBox*>("length")->setValue(20);
    QCOMPARE(generated->text().size(), 20);
    QVERIFY2(QRegularExpression("^[0-9]{20}$").match(generated->text()).hasMatch(), qPrintable(generated->text()));

    // "Generate" draws again; no kind at all leaves nothing to accept.
    const QString first = generated->text();
    QTest::mouseClick(dialog.findChild<QPushButton*>("generate"), Qt::LeftButton);
    // A fresh draw of 20 digits that repeats the previous one is vanishingly unlikely, so
    // inequality shows that Generate drew again.
    QVERIFY(generated->text() != first);
    dialog.findChild<QCheckBox*>("digits")->click();
    // With no kind left, the field empties and OK is disabled.
    QVERIFY(generated->text().isEmpty());
    QVERIFY(!dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
}

void TestDialogs::randomCollectorNeedsEventsAndGivesTheBytes()
{
    RandomCollectorDialog dialog(100);
    dialog.show();
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QWidget* pad = dialog.findChild<QWidget*>("pad");
    // Typing one key fewer than EventsNeeded keeps OK disabled. The space key below brings the
    // count to exactly EventsNeeded.
    QTest::keyClicks(pad, QString(dialog.EventsNeeded() - 1, 'k'));
    QVERIFY(!ok->isEnabled());
    QTest::keyClick(pad, Qt::Key_Space);
    QCOMPARE(dialog.EventsCollected(), dialog.EventsNeeded());
    QVERIFY(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    std::vector<uint8_t> bytes = dialog.takeBytes();
    QCOMPARE(bytes.size(), size_t(100));
    // Fewer than 10 zeros among 100 bytes rules out an unfilled buffer while still allowing the
    // few zeros that random bytes contain.
    QVERIFY(std::count(bytes.begin(), bytes.end(), 0) < 10); // not a zero block
}

void TestDialogs::converterWritesOnlyWhatTheUserConfirms_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("button"); // empty: no dialog may show
    QTest::addColumn<int>("result");
    const QString gif = QStringLiteral(DEVADIRE_COMPONENT_FIXTURES "/plasma_64.gif");
    QTest::newRow("convert") << gif << "convert" << int(IGraphicConverterComponent::CONVERSION_OK);
    QTest::newRow("cancel") << gif << "cancel" << int(IGraphicConverterComponent::CONVERSION_CANCELLED);
    // This row feeds a PCX file under a .gif name. It must fail as malformed before any dialog
    // appears, so its button is empty.
    QTest::newRow("pcx named gif") << QStringLiteral(DEVADIRE_COMPONENT_FIXTURES "/plasma_8bit.pcx") << ""
                                   << int(IGraphicConverterComponent::CONVERSION_MALFORMED);
}

void TestDialogs::converterWritesOnlyWhatTheUserConfirms()
{
    QFETCH(QString, source);
    QFETCH(QString, button);
    QFETCH(int, result);
    QTemporaryDir folder;
    // The conversion comes from a worker thread, as a save asks for it.
    const QString copy = folder.filePath(QStringLiteral("picture.gif"));
    QVERIFY(QFile::copy(source, copy));
    const QString target = folder.filePath(QStringLiteral("picture.bmp"));
    GraphicConverterDialogComponent converter;

    QStringList shown;
    ModalWatcher watcher([&](QWidget* modal) {
        shown << modal->objectName() << modal->findChild<QLabel*>("details")->text()
              << modal->findChild<QLabel*>("target")->text();
        QVERIFY(!modal->findChild<QLabel*>("preview")->pixmap().isNull());
        QTest::mouseClick(modal->findChild<QPushButton*>(button), Qt::LeftButton);
    });
    QFutureWatcher<uint8_t> work;
    QEventLoop waiting;
    connect(&work, &QFutureWatcher<uint8_t>::finished, &waiting, &QEventLoop::quit);
    // The conversion runs on a pool thread so that the main thread can spin the event loop, where
    // the watcher's timer fires and the modal dialog appears. The answer starts at 255, so a call
    // that never sets it fails the comparison below.
    work.setFuture(QtConcurrent::run([&] {
        uint8_t answer = 255;
        converter.ConvertGifToBmp(copy.toStdString(), target.toStdString(), 0, answer);
        return answer;
    }));
    // The loop is entered only while the work is still running.
    if (!work.isFinished())
        waiting.exec();
    QCOMPARE(int(work.result()), result);

    // An empty button means the watcher must never have fired.
    if (button.isEmpty()) {
        QVERIFY(shown.isEmpty());
    } else {
        // The dialog is recognised by its object name. Its details label must mention each of the
        // three listed numbers, and its target label must show the output path.
        QCOMPARE(shown.value(0), QStringLiteral("graphicConverterDialog"));
        for (const char* fact : {"37", "23", "64"})
            QVERIFY2(shown.value(1).contains(QLatin1String(fact)), qPrintable(shown.value(1)));
        QCOMPARE(shown.value(2), target);
    }
    // On success, the output is compared byte for byte with what the plain converter writes from
    // the same GIF without any dialog, and it must start with the BM bitmap signature. Otherwise,
    // the folder must hold only the copied GIF, hidden files included, so no partial output is
    // left behind.
    if (result == IGraphicConverterComponent::CONVERSION_OK) {
        // The same bitmap the plain converter writes.
        const QString expected = folder.filePath(QStringLiteral("expected.bmp"));
        uint8_t plain = 255;
        CPictureConverterComponent().ConvertGifToBmp(copy.toStdString(), expected.toStdString(), 0, plain);
        QCOMPARE(int(plain), int(IGraphicConverterComponent::CONVERSION_OK));
        QVERIFY(fileBytes(target).startsWith("BM"));
        QCOMPARE(fileBytes(target), fileBytes(expected));
    } else {
        // Nothing written, nothing left behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"picture.gif"});
    }
}

void TestDialogs::thumbnailFitsThePictureIntoItsSquare()
{
    struct Case
    {
        uint32_t width, height;
        QSize expected;
    };
    // Each picture is scaled until its longer side is 160, with the aspect ratio kept. For
    // example, 37 × 23 gives 160 × 99, since 23 × 160 / 37 ≈ 99.46; 3000 × 600 gives 160 × 32; and
    // a 1 × 1 picture is enlarged to fill the whole square.
    const Case cases[] = {{37, 23, {160, 99}}, {1, 1, {160, 160}}, {3000, 600, {160, 32}}, {160, 160, {160, 160}}};
    for (const Case& item : cases) {
        const QImage thumbnail = PictureThumbnail(CPicture::Rgb(item.width, item.height), 160);
        QCOMPARE(thumbnail.size(), item.expected);
    }

    // Left half red, right half blue, top row brighter: every part lands where it belongs.
    CPicture picture = CPicture::Indexed(2, 2);
    // The palette holds four RGB triples for indices 0 to 3. Row 0 gets indices 0 and 1, and row 1
    // gets indices 2 and 3.
    picture.Palette() = {255, 0, 0, 0, 0, 255, 128, 0, 0, 0, 0, 128};
    const uint8_t indices[] = {0, 1, 2, 3};
    std::copy_n(indices, 2, picture.Row(0));
    std::copy_n(indices + 2, 2, picture.Row(1));
    // Fitted into 8, the square picture becomes 8 × 8, so each source pixel covers a 4 × 4 block.
    // Sampling at 1 and 6 reads well inside each quadrant.
    const QImage thumbnail = PictureThumbnail(picture, 8);
    QCOMPARE(thumbnail.pixelColor(1, 1), QColor(255, 0, 0));
    QCOMPARE(thumbnail.pixelColor(6, 1), QColor(0, 0, 255));
    QCOMPARE(thumbnail.pixelColor(1, 6), QColor(128, 0, 0));
    QCOMPARE(thumbnail.pixelColor(6, 6), QColor(0, 0, 128));
    QVERIFY(PictureDetails(picture).contains(QLatin1String("4")));
}

QTEST_MAIN(TestDialogs)
#include "TestDialogs.moc"
