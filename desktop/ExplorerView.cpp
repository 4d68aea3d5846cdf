#include "desktop/ExplorerView.h"

#include "app/CAppComponentManager.h"
#include "app/LocalisedStrings.h"
#include "app/Settings.h"
#include "desktop/FileDialog.h"
#include "desktop/StringIds.h"
#include "platform/UserInterface.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace devadire::desktop {

namespace {

QString text(uint32_t id)
{
    return QString::fromStdString(GetString(id)).toHtmlEscaped();
}

} // namespace

ExplorerView::ExplorerView(CAppComponentManager& manager, platform::IUserInterface& userInterface, int headerWidth,
                           QWidget* parent)
    : ExplorerPage(parent)
    , m_manager(manager)
    , m_userInterface(userInterface)
    , m_headerWidth(headerWidth)
    , m_page(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("explorerView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page->setOpenLinks(false);
    m_page->setHtml(startPage());
    layout->addWidget(m_page);
    connect(m_page, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { RunPageCommand(url.toString()); });
}

QString ExplorerView::startPage() const
{
    return QStringLiteral("<html><body style=\"font-family: sans-serif; margin: 24px;\">"
                          "<h1 style=\"color: #1b3a66;\">%1</h1><p>%2</p>"
                          "<table cellspacing=\"12\"><tr><td><a href=\"v2cmd:new\"><b>%3</b></a></td></tr>"
                          "<tr><td><a href=\"v2cmd:open\"><b>%4</b></a></td></tr>"
                          "<tr><td><a href=\"v2cmd:morehelp\">%5</a></td></tr></table></body></html>")
        .arg(text(1157), text(STRING_EXPLORER_INTRODUCTION), text(STRING_EXPLORER_NEW), text(STRING_EXPLORER_OPEN),
             text(STRING_EXPLORER_MORE_HELP));
}

void ExplorerView::RunPageCommand(const QString& command)
{
    if (command == QLatin1String("v2cmd:new"))
        StartNewContainer({}, m_encryptOnly);
    else if (command == QLatin1String("v2cmd:open"))
        AskToOpen();
    else if (command == QLatin1String("v2cmd:morehelp"))
        m_manager.Send(COMMAND_HELP, NOTIFY_CALLED);
    // "v2cmd:closeandsecure" has nothing to close while no file is open.
}

void ExplorerView::ApplySettings(const CValueSet& settings)
{
    m_encryptOnly = settings.GetByte(SETTING_ENCRYPT_ONLY, 0) != 0;
}

int ExplorerView::notYet()
{
    m_userInterface.messageBox(GetString(STRING_COMING_LATER), platform::MessageButtons::Ok,
                               platform::MessageIcon::Information);
    return 0;
}

int ExplorerView::OpenProtectedFile(const std::string&, const SecretString&, const std::string&)
{
    return notYet();
}

int ExplorerView::StartNewContainer(const std::string&, bool)
{
    return notYet();
}

int ExplorerView::ProtectFiles(const std::vector<std::string>&, bool)
{
    return notYet();
}

void ExplorerView::AskToOpen()
{
    QString path = FileDialog::instance().getOpenFileName(
        this, QString::fromStdString(GetString(STRING_CHOOSE_PROTECTED_FILE)), {}, {});
    if (!path.isEmpty())
        OpenProtectedFile(path.toStdString(), SecretString(), {});
}

} // namespace devadire::desktop
