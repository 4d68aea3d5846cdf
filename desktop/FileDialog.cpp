/*
 * Routes the open and save dialogs through one shared instance. Each call first hands out a queued
 * answer, oldest first, and shows the real QFileDialog only once the queue is empty.
 */
#include "desktop/FileDialog.h"

#include <QFileDialog>

namespace devadire::desktop {

FileDialog& FileDialog::instance()
{
    // This function-local static is created on first use and shared by all callers, so answers
    // queued anywhere reach the next dialog call.
    static FileDialog dialog;
    return dialog;
}

QString FileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter)
{
    if (std::optional<QString> next = takeNext())
        return *next;
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString FileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter)
{
    if (std::optional<QString> next = takeNext())
        return *next;
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

std::optional<QString> FileDialog::takeNext()
{
    if (m_nextFileNames.empty())
        return std::nullopt;
    QString answer = m_nextFileNames.front();
    m_nextFileNames.pop_front();
    return answer;
}

} // namespace devadire::desktop
