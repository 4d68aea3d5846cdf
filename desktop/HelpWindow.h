#pragma once

#include <QDialog>
#include <string>

class QTextBrowser;

namespace devadire::desktop {

// The page of a help topic in the help folder: "index.html" for the start page (empty topic),
// else the topic key with ".html" ("IDH_CONTEXT_RANDOMMODULE.html"). Keys hold only letters,
// digits and '_'; any other key gives an empty path.
std::string HelpPagePath(const std::string& helpFolder, const std::string& topic);

// The help folder of the language: "<base>/de" for German, "<base>/en" otherwise.
std::string HelpFolderFor(const std::string& base, bool german);

// Shows the help pages inside the application, with back and start-page buttons. Links to other
// pages of the folder open in the window; other links are not followed.
class HelpWindow final : public QDialog
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the page; false when it does not exist.
    bool showPage(const std::string& path);
    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
    QString m_startPage;
};

} // namespace devadire::desktop
