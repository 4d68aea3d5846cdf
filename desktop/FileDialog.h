#pragma once

#include <QString>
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

    // The next call answers `fileName` (empty: cancelled) without showing a dialog.
    void setNextFileName(const QString& fileName) { m_nextFileName = fileName; }

private:
    std::optional<QString> m_nextFileName;
};

} // namespace devadire::desktop
