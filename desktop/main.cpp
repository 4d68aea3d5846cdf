#include "desktop/DevadireApplication.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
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
