// devadire-screenshots OUTPUT_FOLDER: draws the main window, the configuration sheet and the
// KeyLink 3D view of the demo tree as a new user sees them, in a private settings folder, and
// saves them as PNG files for the documentation.

#include "desktop/ConfigurationSheet.h"
#include "desktop/DevadireApplication.h"
#include "desktop/KeyLinkPage.h"
#include "desktop/MainWindow.h"
#include "desktop/ScreenshotsDemo.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

void settle()
{
    for (int round = 0; round < 20; ++round) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

bool save(QWidget& widget, const QString& path)
{
    settle();
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "devadire-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("DEVADIRE_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: devadire-screenshots OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));

    devadire::desktop::StartOptions options;
    options.splashAllowed = false;
    devadire::desktop::DevadireApplication devadire(options);
    if (!devadire.Start({}).run)
        return 1;
    devadire::desktop::MainWindow* window = devadire.Window();
    window->showNormal();
    window->resize(1100, 720);
    if (!save(*window, output.filePath(QStringLiteral("screenshot-main.png"))))
        return 1;

    devadire::desktop::ConfigurationSheet sheet(window);
    sheet.load(devadire.Settings());
    sheet.show();
    if (!save(sheet, output.filePath(QStringLiteral("screenshot-configuration.png"))))
        return 1;
    sheet.hide();

    // The demo tree, shown from its root in the KeyLink 3D view.
    const std::string demo = home.filePath(QStringLiteral("demo")).toStdString();
    QDir().mkpath(QString::fromStdString(demo));
    const devadire::SecretString passwords[4] = {devadire::SecretString("high"), devadire::SecretString("medium"),
                                                 devadire::SecretString("low1"), devadire::SecretString("low2")};
    if (!devadire::desktop::CreateDemoTree(demo, passwords))
        return 1;
    window->action(QStringLiteral("component11"))->trigger();
    auto* keyLink = window->findChild<devadire::desktop::KeyLinkPage*>();
    if (!keyLink)
        return 1;
    keyLink->setRoot(demo + "/high.vef", passwords[0]);
    if (!save(*window, output.filePath(QStringLiteral("screenshot-keylink3d.png"))))
        return 1;
    devadire.Shutdown();
    return 0;
}
