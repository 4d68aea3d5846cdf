// devadire-screenshots OUTPUT_FOLDER: draws the main window and the configuration sheet as a new
// user sees them, in a private settings folder, and saves them as PNG files for the documentation.

#include "desktop/ConfigurationSheet.h"
#include "desktop/DevadireApplication.h"
#include "desktop/MainWindow.h"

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
    devadire.Shutdown();
    return 0;
}
