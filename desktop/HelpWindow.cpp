/*
 * Maps help topics to HTML files in a language folder and shows them in a dialog built around a
 * QTextBrowser. HelpPagePath accepts only letters, digits and '_' in a key, so no topic can reach
 * a file outside the folder; HelpFolderFor picks the language subfolder. The start-page button
 * does nothing until showPage has succeeded, because showPage records the folder's index.html and
 * sets the browser's search path.
 */
#include "desktop/HelpWindow.h"

#include "app/LocalisedStrings.h"
#include "desktop/StringIds.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace devadire::desktop {

// Example: folder "help/en" with topic "IDH_ABOUT" gives "help/en/IDH_ABOUT.html"; a topic such as
// "../x" or "a.b" gives an empty string, and so does any byte outside plain ASCII letters and
// digits.
std::string HelpPagePath(const std::string& helpFolder, const std::string& topic)
{
    if (topic.empty())
        return helpFolder + "/index.html";
    for (char character : topic) {
        bool allowed = (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z')
            || (character >= '0' && character <= '9') || character == '_';
        if (!allowed)
            return {};
    }
    return helpFolder + "/" + topic + ".html";
}

std::string HelpFolderFor(const std::string& base, bool german)
{
    return base + (german ? "/de" : "/en");
}

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QString::fromStdString(GetString(1163)));
    // External links are not handed to the system; links the browser can resolve itself are
    // followed inside the window.
    m_browser->setOpenExternalLinks(false);
    m_browser->setOpenLinks(true);
    auto* back = new QPushButton(QString::fromStdString(GetString(STRING_HELP_BACK)));
    auto* home = new QPushButton(QString::fromStdString(GetString(STRING_HELP_START_PAGE)));
    auto* close = new QPushButton(QString::fromStdString(GetString(STRING_CLOSE)));
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    // The back button follows the browser's history: disabled at start and enabled only while
    // there is a page to go back to.
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    back->setEnabled(false);
    // m_startPage stays empty until showPage succeeds, so the button is inert before then.
    connect(home, &QPushButton::clicked, this, [this] {
        if (!m_startPage.isEmpty())
            m_browser->setSource(QUrl::fromLocalFile(m_startPage));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(home);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);
    resize(720, 560);
}

bool HelpWindow::showPage(const std::string& path)
{
    QFileInfo page(QString::fromStdString(path));
    // An empty path or anything that is not an existing regular file, a folder for example, is
    // refused without changing the shown page.
    if (path.empty() || !page.isFile())
        return false;
    // The start page is the index.html beside the page shown, whether or not that file exists.
    m_startPage = page.absolutePath() + QStringLiteral("/index.html");
    // The search path lets relative links and images in the page resolve against its folder.
    m_browser->setSearchPaths({page.absolutePath()});
    m_browser->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
    return true;
}

} // namespace devadire::desktop
