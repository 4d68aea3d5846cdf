#pragma once

#include <QString>
#include <deque>
#include <optional>

class QWidget;

namespace devadire::desktop {

// The file dialogs of the application, behind one object so that tests give the next answer
// instead of a person.
class FileDialog
{
public:
    static FileDialog& instance();

    // The chosen file, or an empty text when the dialog was cancelled.
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

    // The chosen name for a file to write, or an empty text when the dialog was cancelled.
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
    // The next call answers `fileName` (empty: cancelled) without showing a dialog; answers queue
    // up in order.
    void setNextFileName(const QString& fileName) { m_nextFileNames.push_back(fileName); }

private:
    std::optional<QString> takeNext();

    std::deque<QString> m_nextFileNames;
};

} // namespace devadire::desktop
