#include "desktop/FileDialog.h"

#include <QFileDialog>

namespace devadire::desktop {

FileDialog& FileDialog::instance()
{
    static FileDialog dialog;
    return dialog;
}

QString FileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter)
{
    if (m_nextFileName) {
        QString answer = *m_nextFileName;
        m_nextFileName.reset();
        return answer;
    }
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

} // namespace devadire::desktop
