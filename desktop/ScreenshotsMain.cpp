// devadire-screenshots OUTPUT_FOLDER: draws the main window as a new user sees it, the Explorer
// with a new file being filled and with an opened container, the graphic converter's dialog, the
// configuration sheet and the KeyLink 3D view of the demo tree, in a private settings folder, and
// saves them as PNG files for the documentation.

#include "desktop/ConfigurationSheet.h"
#include "desktop/DevadireApplication.h"
#include "desktop/ExplorerView.h"
#include "desktop/FileDialog.h"
#include "desktop/GraphicConverterDialog.h"
#include "desktop/KeyLinkPage.h"
#include "desktop/MainWindow.h"
#include "desktop/ScreenshotsDemo.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <cstdio>

namespace {

// Lets queued layouts, paints and timers run before a widget is grabbed: twenty rounds of event
// processing 20 ms apart, about 400 ms.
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
    // The image format follows the file suffix; each written path goes to standard output and each
    // failure to standard error.
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "devadire-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// A few files of an example user, in `folder`.
void writeExampleFiles(const QDir& folder)
{
    const char* names[] = {"Tax return 2026.pdf", "Passport scan.png", "Bank statements.csv", "Notes.txt"};
    int size = 18000;
    for (const char* name : names) {
        QFile file(folder.filePath(QLatin1String(name)));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(size, 'x'));
        // Each file is three times the size of the last plus 1000 bytes, giving 18000, 55000,
        // 166000 and 499000 bytes of 'x'; a file that cannot be opened is skipped.
        size = size * 3 + 1000;
    }
}

// Types the example password into the password dialog when it shows.
void typePasswordWhenAsked(QTimer& timer)
{
    // Polls every 20 ms until a modal dialog is active, then stops, fills every line edit (so a
    // confirmation field gets the same text) and clicks OK. Only the first modal dialog is
    // answered, and the timer is captured by reference, so it must stay alive while it runs.
    QObject::connect(&timer, &QTimer::timeout, [&timer] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        timer.stop();
        for (auto* field : dialog->findChildren<QLineEdit*>())
            field->setText(QStringLiteral("example password"));
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            buttons->button(QDialogButtonBox::Ok)->click();
    });
    timer.start(20);
}

// A picture of 64 colours: a sky over hills, as a GIF of a holiday might look.
devadire::CPicture examplePicture()
{
    const uint32_t width = 240;
    const uint32_t height = 160;
    devadire::CPicture picture = devadire::CPicture::Indexed(width, height);
    auto& palette = picture.Palette();
    // Entries 0..31 are the sky, from (70, 120, 220) at shade 0 to (194, 213, 220) at shade 31.
    // Entries 32..63 are the hills, from (60, 150, 60) to (29, 57, 29).
    for (int shade = 0; shade < 32; ++shade) // sky, light towards the horizon
        palette.insert(palette.end(), {uint8_t(70 + shade * 4), uint8_t(120 + shade * 3), uint8_t(220)});
    for (int shade = 0; shade < 32; ++shade) // hills, darker below
        palette.insert(palette.end(), {uint8_t(60 - shade), uint8_t(150 - shade * 3), uint8_t(60 - shade)});
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = picture.Row(y);
        for (uint32_t x = 0; x < width; ++x) {
            // The hill line wavers between rows 72 and 128, since the two sines add up to at most
            // ±28; at x = 0 it lies at row 100.
            const int hill = 100 + static_cast<int>(18 * std::sin(x / 23.0) + 10 * std::sin(x / 9.0));
            // Above the line the index is y * 32 / 160, at most 25. Below it the index runs from
            // 32 towards 62, so at x = 0 row 130 gets 32 + 30 * 31 / 60 = 47.
            row[x] = static_cast<int>(y) < hill ? uint8_t(y * 32 / height)
                                                : uint8_t(32 + (y - hill) * 31 / (height - hill));
        }
    }
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    // A private home for the run, removed with its contents when main returns. Both variables are
    // set before the application objects are created, so the configuration and the standard
    // runtime folder point into this home.
    QTemporaryDir home;
    qputenv("DEVADIRE_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication application(argc, argv);
    // Checked after QApplication has taken its own options out of argc and argv.
    if (argc != 2) {
        std::fputs("usage: devadire-screenshots OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));

    devadire::desktop::StartOptions options;
    // No splash, so nothing covers the first screenshot.
    options.splashAllowed = false;
    devadire::desktop::DevadireApplication devadire(options);
    if (!devadire.Start({}).run)
        return 1;
    devadire::desktop::MainWindow* window = devadire.Window();
    window->showNormal();
    window->resize(1100, 720);
    // The example user's folders, not the machine's.
    QDir documents(home.filePath(QStringLiteral("Documents")));
    documents.mkpath(QStringLiteral("."));
    writeExampleFiles(documents);
    auto* explorer = qobject_cast<devadire::desktop::ExplorerView*>(devadire.Explorer());
    // Without an explorer the first screenshot still shows the main window, and the container
    // steps below then end the run.
    if (explorer)
        explorer->ShowFolder(documents.path(), home.path());
    if (!save(*window, output.filePath(QStringLiteral("screenshot-main.png"))))
        return 1;

    // The Explorer with a container open: example files stored and saved.
    if (!explorer || explorer->StartNewContainer("Personal papers.vef", true) != 1)
        return 1;
    std::vector<std::string> examples;
    for (const QString& name : documents.entryList(QDir::Files))
        examples.push_back(documents.filePath(name).toStdString());
    if (explorer->AddFiles(examples) != 1)
        return 1;
    // A wider window for the explorer showing a container's contents.
    window->resize(1240, 720);
    explorer->ShowFolder(documents.path(), home.path());
    if (!save(*window, output.filePath(QStringLiteral("screenshot-explorer-new.png"))))
        return 1;
    const QString container = home.filePath(QStringLiteral("Personal papers.vef"));
    devadire::desktop::FileDialog::instance().setNextFileName(container);
    // Started before SaveAs, whose password dialog runs a modal event loop in which the timer
    // still fires.
    QTimer typing;
    typePasswordWhenAsked(typing);
    // The container is saved under the path set above, then closed and reopened with the same
    // password so its stored files can be shown.
    if (explorer->SaveAs(false) != 1 || explorer->CloseAndSecure() != 1)
        return 1;
    if (explorer->OpenProtectedFile(container.toStdString(), devadire::SecretString("example password"), {}) != 1)
        return 1;
    if (!save(*window, output.filePath(QStringLiteral("screenshot-explorer.png"))))
        return 1;
    // Closed again before the dialogs are shown over the window.
    if (explorer->CloseAndSecure() != 1)
        return 1;

    devadire::desktop::GraphicConverterDialog converter(examplePicture(),
                                                        documents.filePath(QStringLiteral("Holiday.gif")),
                                                        documents.filePath(QStringLiteral("Holiday.bmp")), window);
    converter.show();
    if (!save(converter, output.filePath(QStringLiteral("screenshot-converter.png"))))
        return 1;
    // Hidden once grabbed so it does not appear in the next screenshot.
    converter.hide();

    devadire::desktop::ConfigurationSheet sheet(window);
    sheet.load(devadire.Settings());
    sheet.show();
    if (!save(sheet, output.filePath(QStringLiteral("screenshot-configuration.png"))))
        return 1;
    sheet.hide();

    // The demo tree, shown from its root in the KeyLink 3D view.
    const std::string demo = home.filePath(QStringLiteral("demo")).toStdString();
    QDir().mkpath(QString::fromStdString(demo));
    // One password per demo file, matching the four-element array CreateDemoTree takes; the first
    // one opens the root below.
    const devadire::SecretString passwords[4] = {devadire::SecretString("high"), devadire::SecretString("medium"),
                                                 devadire::SecretString("low1"), devadire::SecretString("low2")};
    if (!devadire::desktop::CreateDemoTree(demo, passwords))
        return 1;
    window->action(QStringLiteral("component11"))->trigger();
    // Searched among all of the window's children after the action; if no page is found, the run
    // ends with 1.
    auto* keyLink = window->findChild<devadire::desktop::KeyLinkPage*>();
    if (!keyLink)
        return 1;
    keyLink->setRoot(demo + "/high.vef", passwords[0]);
    if (!save(*window, output.filePath(QStringLiteral("screenshot-keylink3d.png"))))
        return 1;
    // Shut down explicitly before the temporary home is removed at the end of main.
    devadire.Shutdown();
    return 0;
}
