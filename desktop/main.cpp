#include "desktop/DevadireApplication.h"
#include "engine/WorkingCopyHook.h"
#include "platform/ProcessHardening.h"
#include "shred/DirectoryGuardian.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
    // Before anything secret is in memory and before any thread starts: no core dumps, the work
    // files an earlier run left behind go, and working copies made from now on are guarded.
    (void)devadire::platform::disableCoreDumps();
    (void)devadire::RunPendingGuardianEntries();
    devadire::SetWorkingCopyObserver([](const std::string& path, devadire::WorkingCopyEvent event) {
        (void)devadire::GuardFile(
            path, event == devadire::WorkingCopyEvent::Created ? devadire::Guard::On : devadire::Guard::Off);
    });

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("devadire"));
    QApplication::setApplicationVersion(QStringLiteral(DEVADIRE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("devadire"));
    // Qt's own texts (standard buttons, file dialogs) in the user's language where installed.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    devadire::desktop::DevadireApplication devadire;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    devadire::desktop::StartResult start = devadire.Start(arguments);
    if (!start.run) {
        if (start.shutdownNeeded)
            devadire.Shutdown();
        return start.exitCode;
    }
    int result = QApplication::exec();
    devadire.Shutdown();
    return result;
}
