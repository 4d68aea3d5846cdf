// The Devadire Explorer through its widgets: protected files made, opened and secured with the
// password typed into the password dialog, and the window alive while long work runs.
#include "DesktopTestSupport.h"
#include "app/Settings.h"
#include "desktop/ExplorerView.h"
#include "desktop/FileDialog.h"
#include "values/CValueSet.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeView>
#include <QtTest>

using namespace devadire::desktop;
using namespace devadire::desktop::test;

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Every file below `folder` by its relative path, with its content.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

// Bytes that do not compress, so that a save really writes as much as it holds.
QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

// Types `password` into the next password dialog (twice when it asks for a new one) and
// presses OK.
std::unique_ptr<ModalWatcher> typePassword(const QString& password)
{
    return std::make_unique<ModalWatcher>([password](QWidget* dialog) {
        for (const char* name : {"password", "confirmation"}) {
            auto* field = dialog->findChild<QLineEdit*>(QLatin1String(name));
            if (field && field->isVisible())
                QTest::keyClicks(field, password);
        }
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
}

bool findVisible(const char* name)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
            return true;
    return false;
}
// Stands in for a person pressing Cancel: once the explorer is at work with no dialog open and
// `due` says the work got far enough, its running operation is cancelled, once.
class CancelWhenBusy
{
public:
    explicit CancelWhenBusy(ExplorerView& explorer, std::function<bool()> due = {})
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &explorer, due = std::move(due)] {
            if (explorer.IsBusy() && !QApplication::activeModalWidget() && (!due || due())) {
                m_timer.stop();
                explorer.CancelOperation();
                m_cancelled = true;
            }
        });
        m_timer.start(5);
    }
    CancelWhenBusy(const CancelWhenBusy&) = delete;
    CancelWhenBusy& operator=(const CancelWhenBusy&) = delete;

    bool Cancelled() const { return m_cancelled; }

private:
    QTimer m_timer;
    bool m_cancelled = false;
};

} // namespace

class TestExplorer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void protectOpenAndSecureRoundTrip_data();
    void protectOpenAndSecureRoundTrip();
    void wrongPasswordShowsTheMessageAndLeavesNothing();
    void windowStaysAliveDuringALargeSave();
    void cancelStopsARunningSave();
    void pagesFollowTheFileAndTheirLinksRunCommands();
    void cancelStopsARunningLoad();
    void filesArriveByDropAndPaste();
    void closingDuringWorkWaitsForTheEnd();
    void filesWithoutTheCheckAgainstChangesSaySo();
    void aCarrierThatWouldShowIsAskedAboutFirst();

private:
    QString home(const QString& relative) const { return QString::fromStdString(m_home->path()) + "/" + relative; }
    // Secure Spaces still present in the private temporary folder.
    // Secure Spaces only: other views keep their own temporary folders (the KeyLink icons) there.
    QStringList secureSpaces() const
    {
        return QDir(home("tmp")).entryList({QStringLiteral("VII_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    void makeSources();
    bool showsNoCheckNotice() const;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<DevadireApplication> m_application;
    ExplorerView* m_explorer = nullptr;
};

void TestExplorer::init()
{
    m_home = std::make_unique<TestHome>();
    QDir().mkpath(home("tmp"));
    qputenv("TMPDIR", home("tmp").toUtf8());
    StartOptions options = m_home->options();
    options.explorerFactory = nullptr; // the real explorer
    m_application = std::make_unique<DevadireApplication>(options);
    m_application->UserInterface().setScripted(true);
    QVERIFY(m_application->Start({}).run);
    m_explorer = qobject_cast<ExplorerView*>(m_application->Explorer());
    QVERIFY(m_explorer);
}

void TestExplorer::cleanup()
{
    m_application.reset();
    m_home.reset();
    qunsetenv("TMPDIR");
}

void TestExplorer::makeSources()
{
    writeFile(home("source/readme.txt"), "plain text\n");
    writeFile(home("source/empty"), {});
    writeFile(home("source/deep/er/data.bin"), noise(70000));
}

void TestExplorer::protectOpenAndSecureRoundTrip_data()
{
    QTest::addColumn<bool>("carrier");
    QTest::addColumn<QString>("target");
    QTest::newRow("container") << false << "out/files.vef";
    QTest::newRow("bmp carrier") << true << "out/picture.bmp";
}

void TestExplorer::protectOpenAndSecureRoundTrip()
{
    QFETCH(bool, carrier);
    QFETCH(QString, target);
    makeSources();
    QDir().mkpath(home("out"));
    const QString protectedFile = home(target);
    const QMap<QString, QByteArray> original = filesBelow(home("source"));

    // Protect: the target from the file dialog (or the carrier chooser), the new password from the
    // password dialog, and No to shredding the originals.
    FileDialog::instance().setNextFileName(protectedFile);
    {
        auto typing = typePassword(QStringLiteral("Tr0ub4dor&3"));
        QCOMPARE(m_explorer->ProtectFiles({home("source").toStdString()}, !carrier), 1);
    }
    QVERIFY(QFileInfo::exists(protectedFile));
    QVERIFY(!m_explorer->HasOpenDocument());
    QVERIFY2(secureSpaces().isEmpty(), qPrintable(secureSpaces().join(QLatin1Char(' '))));
    QCOMPARE(filesBelow(home("source")), original); // the originals stay

    // Open it again: the Secure Space holds every file as it was.
    {
        auto typing = typePassword(QStringLiteral("Tr0ub4dor&3"));
        QCOMPARE(m_explorer->OpenProtectedFile(protectedFile.toStdString(), {}, {}), 1);
    }
    QVERIFY(m_explorer->HasOpenDocument());
    QVERIFY(!showsNoCheckNotice()); // saved now: it carries the check against changes
    const QString space = QString::fromStdString(m_explorer->SecureSpaceFolder());
    QVERIFY(QFileInfo(space).isDir());
    QMap<QString, QByteArray> expected;
    for (auto it = original.begin(); it != original.end(); ++it)
        expected.insert("source/" + it.key(), it.value());
    QCOMPARE(filesBelow(space), expected);

    // Close and secure through the page command: the Secure Space is gone.
    m_explorer->RunPageCommand(QStringLiteral("v2cmd:closeandsecure"));
    QVERIFY(!m_explorer->HasOpenDocument());
    QVERIFY(!QFileInfo::exists(space));
    QVERIFY2(secureSpaces().isEmpty(), qPrintable(secureSpaces().join(QLatin1Char(' '))));

    // With a target folder the content is restored there and the file closed again.
    {
        auto typing = typePassword(QStringLiteral("Tr0ub4dor&3"));
        QCOMPARE(m_explorer->OpenProtectedFile(protectedFile.toStdString(), {}, home("restored").toStdString()), 1);
    }
    QVERIFY(!m_explorer->HasOpenDocument());
    QCOMPARE(filesBelow(home("restored")), expected);
    QVERIFY2(secureSpaces().isEmpty(), qPrintable(secureSpaces().join(QLatin1Char(' '))));
    // Only the shred question: a new carrier has room enough that what it holds does not show.
    QCOMPARE(m_application->UserInterface().shownMessages().size(), size_t(1));
}

void TestExplorer::wrongPasswordShowsTheMessageAndLeavesNothing()
{
    makeSources();
    const QString protectedFile = home("files.vef");
    FileDialog::instance().setNextFileName(protectedFile);
    {
        auto typing = typePassword(QStringLiteral("right"));
        QCOMPARE(m_explorer->ProtectFiles({home("source").toStdString()}, true), 1);
    }
    const QByteArray before = filesBelow(home("")).value("files.vef");
    m_application->UserInterface().clearShownMessages();

    {
        auto typing = typePassword(QStringLiteral("wrong"));
        QCOMPARE(m_explorer->OpenProtectedFile(protectedFile.toStdString(), {}, {}), 0);
    }
    const auto& shown = m_application->UserInterface().shownMessages();
    QCOMPARE(shown.size(), size_t(1));
    QVERIFY2(QString::fromStdString(shown[0].text).contains("files.vef"), shown[0].text.c_str());
    QVERIFY(!m_explorer->HasOpenDocument());
    QVERIFY2(secureSpaces().isEmpty(), qPrintable(secureSpaces().join(QLatin1Char(' '))));
    QCOMPARE(filesBelow(home("")).value("files.vef"), before);
    // A file that is not there: the engine's message with its reference code.
    m_application->UserInterface().clearShownMessages();
    QCOMPARE(m_explorer->OpenProtectedFile(home("missing.vef").toStdString(), devadire::SecretString("x"), {}), 0);
    QCOMPARE(shown.size(), size_t(1));
    QVERIFY2(QString::fromStdString(shown[0].text).contains("VEF error"), shown[0].text.c_str());
    QVERIFY2(secureSpaces().isEmpty(), qPrintable(secureSpaces().join(QLatin1Char(' '))));

    // The start page is back and every command can run again.
    QVERIFY(m_explorer->findChild<QAction*>("actionOpen")->isEnabled());
}

void TestExplorer::windowStaysAliveDuringALargeSave()
{
    writeFile(home("large/big.bin"), noise(96 * 1024 * 1024));
    FileDialog::instance().setNextFileName(home("large.vef"));

    // A timer keeps firing while the save runs, and conflicting commands stay disabled meanwhile.
    int ticksWhileBusy = 0;
    bool conflictingEnabled = false;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] {
        if (!m_explorer->IsBusy())
            return;
        ++ticksWhileBusy;
        for (const char* name : {"actionSave", "actionOpen", "actionNew", "actionCloseAndSecure"})
            conflictingEnabled |= m_explorer->findChild<QAction*>(name)->isEnabled();
        m_explorer->RunPageCommand(QStringLiteral("v2cmd:new")); // refused while busy
    });
    ticker.start(5);
    {
        auto typing = typePassword(QStringLiteral("large"));
        QCOMPARE(m_explorer->ProtectFiles({home("large").toStdString()}, true), 1);
    }
    ticker.stop();
    QVERIFY2(ticksWhileBusy > 5, QByteArray::number(ticksWhileBusy));
    QVERIFY(!conflictingEnabled);
    QVERIFY(QFileInfo(home("large.vef")).size() > 96 * 1024 * 1024);
    QVERIFY2(secureSpaces().isEmpty(), qPrintable(secureSpaces().join(QLatin1Char(' '))));
}

void TestExplorer::cancelStopsARunningSave()
{
    writeFile(home("large/big.bin"), noise(96 * 1024 * 1024));
    QCOMPARE(m_explorer->StartNewContainer("cancelled.vef", true), 1);
    QCOMPARE(m_explorer->AddFiles({home("large/big.bin").toStdString()}), 1);
    FileDialog::instance().setNextFileName(home("cancelled.vef"));

    // Cancel arrives once the password is given and the save is under way; it stops at the next piece and leaves no
    // target, and the user is not told about the cancel they asked for.
    m_application->UserInterface().clearShownMessages();
    {
        CancelWhenBusy cancel(*m_explorer);
        auto typing = typePassword(QStringLiteral("large"));
        QVERIFY(m_explorer->SaveAs(false) != 1);
        QVERIFY(cancel.Cancelled());
    }
    QVERIFY(!QFileInfo::exists(home("cancelled.vef")));
    QVERIFY(m_explorer->HasOpenDocument());
    QCOMPARE(m_application->UserInterface().shownMessages().size(), size_t(0));
}

void TestExplorer::cancelStopsARunningLoad()
{
    // A container whose first file is plain text, the second one large enough to be read for a while.
    writeFile(home("large/a-notes.txt"), "plain words that must not stay on the disk\n");
    writeFile(home("large/b-big.bin"), noise(48 * 1024 * 1024));
    FileDialog::instance().setNextFileName(home("large.vef"));
    {
        auto typing = typePassword(QStringLiteral("large"));
        QCOMPARE(m_explorer->ProtectFiles(
                     {home("large/a-notes.txt").toStdString(), home("large/b-big.bin").toStdString()}, true),
                 1);
    }
    QVERIFY(secureSpaces().isEmpty());
    m_application->UserInterface().clearShownMessages();

    // Cancel comes once the notes are restored in plain text and the large file begun: the load was
    // under way, not finished. It stops at the next piece, and nothing of the file stays.
    bool notesWereRestored = false;
    {
        CancelWhenBusy cancel(*m_explorer, [&] {
            for (const QString& space : secureSpaces()) {
                if (QFileInfo::exists(home("tmp/" + space + "/b-big.bin"))) {
                    notesWereRestored = QFileInfo::exists(home("tmp/" + space + "/a-notes.txt"));
                    return true;
                }
            }
            return false;
        });
        QCOMPARE(m_explorer->OpenProtectedFile(home("large.vef").toStdString(), devadire::SecretString("large"), {}),
                 0);
        QVERIFY(cancel.Cancelled());
    }
    QVERIFY(notesWereRestored);
    QVERIFY(!m_explorer->HasOpenDocument());
    QVERIFY2(secureSpaces().isEmpty(), qPrintable(secureSpaces().join(QLatin1Char(' '))));
    QCOMPARE(m_application->UserInterface().shownMessages().size(), size_t(0));
    // The work has ended: the progress display is gone and the commands are back.
    QVERIFY(!m_explorer->IsBusy());
    QVERIFY(m_explorer->findChild<QAction*>("actionOpen")->isEnabled());
    QVERIFY(!m_explorer->findChild<QAction*>("actionCancel")->isEnabled());
    auto* progress = m_explorer->window()->findChild<QProgressBar*>();
    QVERIFY(progress && progress->isHidden());

    // Not cancelled, the same file opens.
    QCOMPARE(m_explorer->OpenProtectedFile(home("large.vef").toStdString(), devadire::SecretString("large"), {}), 1);
    QVERIFY(m_explorer->HasOpenDocument());
}

void TestExplorer::pagesFollowTheFileAndTheirLinksRunCommands()
{
    auto* page = m_explorer->findChild<QTextBrowser*>("startPage");
    auto* stored = m_explorer->findChild<QTreeView*>("secureSpace");
    auto click = [page](const char* command) { emit page->anchorClicked(QUrl(QLatin1String(command))); };
    auto shows = [&](const char* name, const char* fromItsFile, bool spaceShown) {
        QCOMPARE(m_explorer->ShownPage(), QLatin1String(name));
        QVERIFY(page->isVisible());
        QVERIFY2(page->toPlainText().contains(QLatin1String(fromItsFile)), qPrintable(page->toPlainText()));
        QCOMPARE(stored->isVisible(), spaceShown);
    };

    shows("MAIN", "Start a new protected file", false);
    click("v2cmd:new");
    QVERIFY(m_explorer->HasOpenDocument());
    shows("MINIHELP_ENCRYPT", "Fill the new protected file", true);
    click("v2cmd:closeandsecure");
    QVERIFY(!m_explorer->HasOpenDocument());
    shows("MAIN", "Start a new protected file", false);

    const QString earlier = home("earlier.vef");
    QVERIFY(QFile::copy(QStringLiteral(DEVADIRE_DOCUMENT_FIXTURES "/earlier.vef"), earlier));
    FileDialog::instance().setNextFileName(earlier);
    {
        auto typing = typePassword(QStringLiteral("fixture password"));
        click("v2cmd:open");
    }
    QVERIFY(m_explorer->HasOpenDocument());
    shows("MINIHELP_DECRYPT", "Work with the opened file", true);
    click("v2cmd:morehelp");
    QTRY_VERIFY(findVisible("helpWindow"));

    // Without its file a page is shown from the built-in text, its links working as before.
    m_explorer->SetPageFolder(home("no help here").toStdString());
    shows("MINIHELP_DECRYPT", "Double-click a file", true);
    click("v2cmd:closeandsecure");
    QVERIFY(!m_explorer->HasOpenDocument());
    shows("MAIN", "Hide or encrypt files", false);
}

void TestExplorer::filesArriveByDropAndPaste()
{
    makeSources();
    QCOMPARE(m_explorer->StartNewContainer("dropped.vef", true), 1);
    const QString space = QString::fromStdString(m_explorer->SecureSpaceFolder());

    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(home("source/readme.txt"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_explorer, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_explorer, &drop);
    QTRY_VERIFY(QFileInfo::exists(space + "/readme.txt"));

    auto* copied = new QMimeData;
    copied->setUrls({QUrl::fromLocalFile(home("source/deep"))});
    QGuiApplication::clipboard()->setMimeData(copied);
    m_explorer->findChild<QAction*>("actionPaste")->trigger();
    QCOMPARE(filesBelow(space).value("deep/er/data.bin"), filesBelow(home("source")).value("deep/er/data.bin"));

    // A name already stored is refused with a message, and nothing else is copied.
    m_explorer->findChild<QAction*>("actionPaste")->trigger();
    QCOMPARE(m_application->UserInterface().shownMessages().size(), size_t(1));
    QCOMPARE(filesBelow(space).size(), 2);
}

void TestExplorer::closingDuringWorkWaitsForTheEnd()
{
    writeFile(home("large/big.bin"), noise(48 * 1024 * 1024));
    FileDialog::instance().setNextFileName(home("large.vef"));
    QWidget* window = m_explorer->window();
    window->show();

    // Asked to close while the work runs: refused, the work told to stop at its next safe point.
    int refusals = 0;
    QTimer closer;
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, [&] {
        QVERIFY(m_explorer->IsBusy());
        refusals += !window->close();
    });
    closer.start(20);
    {
        auto typing = typePassword(QStringLiteral("large"));
        m_explorer->ProtectFiles({home("large").toStdString()}, true);
    }
    QCOMPARE(refusals, 1);
    QVERIFY(window->isVisible());
    // Once the operation has ended the window closes, with nothing left behind.
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(!m_explorer->HasOpenDocument());
    QVERIFY2(secureSpaces().isEmpty(), qPrintable(secureSpaces().join(QLatin1Char(' '))));
}

bool TestExplorer::showsNoCheckNotice() const
{
    return m_explorer->findChild<QTextBrowser*>("startPage")->toPlainText().contains("no protection against changes");
}

void TestExplorer::filesWithoutTheCheckAgainstChangesSaySo()
{
    // A container an earlier version wrote: it opens, and the view says it has no check.
    const QString earlier = home("earlier.vef");
    QVERIFY(QFile::copy(QStringLiteral(DEVADIRE_DOCUMENT_FIXTURES "/earlier.vef"), earlier));
    QCOMPARE(m_explorer->OpenProtectedFile(earlier.toStdString(), devadire::SecretString("fixture password"), {}), 1);
    QVERIFY(showsNoCheckNotice());
    QCOMPARE(m_explorer->CloseAndSecure(), 1);
}

void TestExplorer::aCarrierThatWouldShowIsAskedAboutFirst()
{
    // Bits replaced in a fifth of a new carrier: the attacks see it, so the user is asked before it
    // is written.
    devadire::CValueSet settings;
    settings.SetByte(devadire::SETTING_EMBEDDING, 0);
    m_explorer->ApplySettings(settings);
    makeSources();
    const QString picture = home("picture.bmp");
    FileDialog::instance().setNextFileName(picture);
    m_application->UserInterface().setNextAnswer(7);
    m_application->UserInterface().clearShownMessages();
    {
        auto typing = typePassword(QStringLiteral("Tr0ub4dor&3"));
        m_explorer->ProtectFiles({home("source").toStdString()}, false);
    }
    bool asked = false;
    for (const auto& shown : m_application->UserInterface().shownMessages())
        asked |= QString::fromStdString(shown.text).contains("Save the carrier anyway");
    QVERIFY(asked);
    QVERIFY(secureSpaces().isEmpty() || m_explorer->HasOpenDocument());
}

QTEST_MAIN(TestExplorer)
#include "TestExplorer.moc"
