// The KeyLink 3D view drawn for real: Qt Quick 3D needs an OpenGL context, so this runs on an X
// display (Xvfb) with Mesa's software renderer, not on the offscreen platform.
#include "cli/DocumentSession.h"
#include "cli/KeyLinkCommands.h"
#include "desktop/KeyLinkPage.h"
#include "engine/DocumentResult.h"
#include "keylink3d/KeyLinkScene.h"
#include "keylink3d/Scene3D.h"
#include "platform/ScriptedUserInterface.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <dlfcn.h>

using namespace devadire;
using namespace devadire::desktop;

namespace {

// Counts the objects whose name starts with "node_". rfind with position 0 is a prefix test, and
// the bool adds 0 or 1 to the total.
size_t NodeCount(const CValueSet& world)
{
    size_t nodes = 0;
    CValueSet objects = world.GetSet(WorldTag::OBJECTS);
    for (size_t i = 0; i < objects.Count(); ++i)
        nodes += CScene3DObject(objects.At(i)).Name().rfind("node_", 0) == 0;
    return nodes;
}

} // namespace

// Each test function gets a new session, a new demo set of documents and a new page from init, and
// cleanup tears them down and insists that no message box was shown.
class TestKeyLinkView : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // One temporary folder serves every test function; init writes the demo documents into it
        // again each time.
        QVERIFY(m_folder.isValid());
        // The command line's session brings the components a document needs.
        m_session = std::make_unique<cli::DocumentSession>(cli::PasswordOptions{},
                                                           cli::ExistingFile(m_folder.path().toStdString()));
        cli::DocumentSession& session = *m_session;
        QVERIFY(session.Ready());
        // The root, high.vef, is opened below with the first of these passwords.
        const SecretString passwords[4]
            = {SecretString("h"), SecretString("m"), SecretString("l1"), SecretString("l2")};
        std::string failed;
        QCOMPARE(cli::CreateKeyLinkDemo(session, m_folder.path().toStdString(), passwords, failed), DocumentResult::OK);
        // The page works on the session's components and reports through the scripted interface,
        // so questions and message boxes can be scripted and counted.
        m_page = std::make_unique<KeyLinkPage>(session.Components(), m_ui);
        m_page->resize(900, 640);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        m_page->setRoot(file("high.vef"), SecretString("h"));
        // The scene must have loaded and shown no error. value(0) yields an empty error on an
        // empty list, so the message expression is valid even when all is well.
        QCOMPARE(m_page->quickWidget()->status(), QQuickWidget::Ready);
        QVERIFY2(m_page->quickWidget()->errors().isEmpty(),
                 qPrintable(m_page->quickWidget()->errors().value(0).toString()));
    }

    void cleanup()
    {
        // The page goes before the session whose components it was given.
        m_page.reset();
        m_session.reset();
        // The ternary keeps the message expression from indexing an empty list; any test that
        // expects a message box must clear the calls itself before this runs.
        QVERIFY2(m_ui.messageBoxes().empty(), m_ui.messageBoxes().empty() ? "" : m_ui.messageBoxes()[0].text.c_str());
        m_ui.clearCalls();
    }

    void demoTreeIsDrawn()
    {
        // The demo tree has four nodes, node_0 to node_3, and two viewpoints, the first named
        // Overview.
        QCOMPARE(NodeCount(m_page->world()), size_t(4));
        auto* viewpoints = m_page->findChild<QComboBox*>(QStringLiteral("viewpoints"));
        QCOMPARE(viewpoints->count(), 2);
        QCOMPARE(viewpoints->itemText(0), QStringLiteral("Overview"));
        // Gives the scene time to render before the framebuffer is grabbed.
        QTest::qWait(200);
        const QImage frame = m_page->quickWidget()->grabFramebuffer();
        // The corner pixel is taken as the background colour; a node counts as drawn when the
        // pixel at its projected centre differs from it.
        const QColor sky = frame.pixelColor(2, 2);
        // Every node is on the screen and drawn over the background.
        for (int node = 0; node < 4; ++node) {
            const std::optional<QPointF> at = m_page->screenPosition(QStringLiteral("node_%1").arg(node));
            QVERIFY(at);
            QVERIFY(frame.rect().contains(at->toPoint()));
            QVERIFY2(frame.pixelColor(at->toPoint()) != sky, qPrintable(QStringLiteral("node_%1").arg(node)));
        }
    }

    void clickRunsTheAnchorsCommand_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("file");
        // Each row pairs a node with the demo document its anchor opens: the root, one middle node
        // and one leaf.
        QTest::newRow("root") << "node_0"
                              << "high.vef";
        QTest::newRow("middle") << "node_1"
                                << "medium.vef";
        QTest::newRow("leaf") << "node_3"
                              << "low2.vef";
    }

    void clickRunsTheAnchorsCommand()
    {
        QFETCH(QString, node);
        QFETCH(QString, file);
        std::vector<KeyLinkCommand> commands;
        // Records every command the click produces, so the test sees what the anchor asks for.
        m_page->commandHook = [&commands](const KeyLinkCommand& command) {
            commands.push_back(command);
            return true;
        };
        const std::optional<QPointF> at = m_page->screenPosition(node);
        QVERIFY(at);
        // Off the centre of the sphere, still on it.
        QTest::mouseClick(m_page->quickWidget(), Qt::LeftButton, {}, at->toPoint() + QPoint(7, -5));
        // The click is handled after the event loop turns, so the count is polled until it reaches
        // one.
        QTRY_COMPARE(commands.size(), size_t(1));
        // The anchor's command is Open with the document's full path in the test folder and no
        // link index.
        QCOMPARE(commands[0], (KeyLinkCommand{KeyLinkAction::Open, this->file(file.toStdString()), std::nullopt}));
        // The sky follows no anchor.
        QTest::mouseClick(m_page->quickWidget(), Qt::LeftButton, {}, QPoint(3, 3));
        // A short wait lets a late command show up before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(commands.size(), size_t(1));
    }

    void deletingALinkBuildsTheTreeAgain()
    {
        // high.vef's one link, to medium.vef: the root's password is known, so only the question
        // is asked.
        m_ui.queueAnswer(platform::ANSWER_YES);
        // Deletes link 0 of high.vef. Exactly one queued Yes must be used up and no unscripted
        // question asked; the rebuilt tree then holds only the root.
        m_page->runCommandUrl(QString::fromStdString(CommandUrl({KeyLinkAction::Delete, file("high.vef"), size_t(0)})));
        QCOMPARE(m_ui.pendingAnswers(), size_t(0));
        QCOMPARE(m_ui.unscriptedQuestions(), size_t(0));
        m_ui.clearCalls();
        QCOMPARE(NodeCount(m_page->world()), size_t(1));
        QCOMPARE(m_page->quickWidget()->status(), QQuickWidget::Ready);
    }

    void exportWritesTheWorld()
    {
        QTemporaryDir target;
        // The export writes keylink.wrl, starting with the VRML 2.0 header, next to KL3D_VEF.GIF.
        QVERIFY(m_page->exportWorld(target.path().toStdString()));
        QFile world(target.filePath(QStringLiteral("keylink.wrl")));
        QVERIFY(world.open(QIODevice::ReadOnly));
        QVERIFY(world.readLine().startsWith("#VRML V2.0 utf8"));
        QVERIFY(QFile::exists(target.filePath(QStringLiteral("KL3D_VEF.GIF"))));
        // A folder that cannot take it is reported, not passed over.
        QVERIFY(!m_page->exportWorld(target.filePath(QStringLiteral("missing/deeper")).toStdString()));
        QCOMPARE(m_ui.messageBoxes().size(), size_t(1));
        // Clears the expected message box, which cleanup would otherwise report as a failure.
        m_ui.clearCalls();
    }

private:
    std::string file(const std::string& name) const
    {
        return m_folder.filePath(QString::fromStdString(name)).toStdString();
    }

    // Declared first, so it is destroyed after the session and the page that use its files.
    QTemporaryDir m_folder;
    std::unique_ptr<cli::DocumentSession> m_session;
    platform::ScriptedUserInterface m_ui;
    std::unique_ptr<KeyLinkPage> m_page;
};

// A custom main, so that a sanitizer build can keep the driver loaded before the application and
// the tests start.
int main(int argc, char** argv)
{
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's driver stays loaded, so that the leak checker can name it (and its suppression
    // match) instead of reporting an unloaded module.
    (void)dlopen(DEVADIRE_MESA_DRIVER, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
#endif
    QApplication application(argc, argv);
    TestKeyLinkView test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestKeyLinkView.moc"
