/*
 * Builds the application's one top-level window and connects it to the component manager and the
 * user-interface port. The constructor creates the out-bar, the stacked main view, the splitter
 * and the status widgets. buildClientArea then fills the out-bar from the component manager and
 * stacks the given views, and buildMenu adds actions that it records by name in m_actions.
 * Progress signals from QtUserInterface drive the status label and the progress bar. File commands
 * and dropped files switch the manager to the explorer before calling the explorer page. showFront
 * picks the stacked widget for the component in front, and showEvent sets the splitter proportions
 * once.
 */
#include "desktop/MainWindow.h"

#include "app/CAppComponentManager.h"
#include "app/IIconList.h"
#include "app/LocalisedStrings.h"
#include "app/Settings.h"
#include "desktop/DevadireApplication.h"
#include "desktop/ExplorerPage.h"
#include "desktop/IconFactory.h"
#include "desktop/OutBar.h"
#include "desktop/StringIds.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>

namespace devadire::desktop {

namespace {

// Looks up a localised string by id and converts it to a QString for the widgets.
QString text(uint32_t id)
{
    return QString::fromStdString(GetString(id));
}

// The out-bar's image list: one icon per component in the manager's order.
class OutBarIcons final : public IIconList
{
public:
    // AddIcons calls this once per appended icon, so icons[i] belongs to manager.At(i); at()
    // throws std::out_of_range if fewer icons arrive than there are components.
    void AppendIcon(const std::string& iconName) override { icons.push_back(ComponentIcon(iconName)); }
    std::vector<QIcon> icons;
};

} // namespace

MainWindow::MainWindow(DevadireApplication& application, const std::vector<std::pair<CommandId, QWidget*>>& views,
                       QWidget* parent)
    : QMainWindow(parent)
    , m_application(application)
    , m_outBar(new OutBar)
    , m_mainView(new QStackedWidget)
    , m_splitter(new QSplitter(Qt::Horizontal))
    , m_status(new QLabel(text(STRING_READY)))
    , m_progress(new QProgressBar)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(text(STRING_APPLICATION_TITLE));
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);
    // The client area must come before the menu: buildClientArea fills m_views and calls
    // showFront, and the menu handlers switch between those views.
    buildClientArea(views);
    buildMenu();

    // A stretch of 1 lets the label take the spare width, while the permanent progress bar stays
    // at the right edge.
    statusBar()->addWidget(m_status, 1);
    m_progress->setMaximumWidth(240);
    m_progress->setVisible(false);
    statusBar()->addPermanentWidget(m_progress);
    QtUserInterface& userInterface = m_application.UserInterface();
    connect(&userInterface, &QtUserInterface::progressShown, this, [this](const QString& caption) {
        m_status->setText(caption);
        // A range of 0..0 turns the bar into a busy indicator until the first progress value with
        // a known total arrives.
        m_progress->setRange(0, 0);
        m_progress->setVisible(true);
    });
    connect(&userInterface, &QtUserInterface::progressChanged, this, [this](quint64 done, quint64 total) {
        // An unknown total keeps or restores the busy indicator instead of dividing by zero.
        if (total == 0) {
            m_progress->setRange(0, 0);
            return;
        }
        // Permille, so that totals beyond the range of int still work.
        m_progress->setRange(0, 1000);
        // min clamps an overshoot to 1000; for example, done 3 of total 4 gives 3 * 1000 / 4 =
        // 750.
        m_progress->setValue(static_cast<int>(std::min<quint64>(done, total) * 1000 / total));
    });
    connect(&userInterface, &QtUserInterface::progressHidden, this, [this] {
        m_progress->setVisible(false);
        m_status->setText(text(STRING_READY));
    });
}

void MainWindow::buildClientArea(const std::vector<std::pair<CommandId, QWidget*>>& views)
{
    CAppComponentManager& manager = m_application.Components();
    OutBarIcons icons;
    manager.AddIcons(icons);
    m_outBar->setGroupTitle(text(STRING_COMPONENTS_GROUP));
    // 16-pixel icons on small screens, 32-pixel icons otherwise.
    m_outBar->setIconSize(m_application.SmallScreen() ? 16 : 32);
    for (size_t index = 0; index < manager.Count(); ++index) {
        const CAppComponent& component = manager.At(index);
        m_outBar->addItem(QString::fromStdString(component.Title()), icons.icons.at(index), component.Id());
    }
    connect(m_outBar, &OutBar::itemClicked, this, [this](const QString& title) {
        // The out-bar reports only the clicked title, so the component is found again by its
        // title.
        m_application.Components().SendByTitle(title.toStdString(), NOTIFY_CALLED);
    });

    for (const auto& [id, view] : views) {
        m_views[id] = view;
        m_mainView->addWidget(view);
    }
    m_splitter->addWidget(m_outBar);
    m_splitter->addWidget(m_mainView);
    // Index 1 is the main view, so it receives any width that the splitter gains.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    setCentralWidget(m_splitter);
    // Called only after m_views is filled, so the current component's view can be found.
    showFront();
}

// Creates a menu entry, runs `handler` on trigger and registers the entry under `name`; a second
// entry with the same name replaces the first in m_actions.
QAction* MainWindow::addAction(QMenu* menu, const QString& name, const QString& label, std::function<void()> handler)
{
    QAction* action = menu->addAction(label);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    m_actions[name] = action;
    return action;
}

void MainWindow::buildMenu()
{
    CAppComponentManager& manager = m_application.Components();
    QMenu* file = menuBar()->addMenu(text(STRING_MENU_FILE));
    addAction(file, QStringLiteral("hideEncrypt"), text(STRING_MENU_HIDE_ENCRYPT), [this] {
        // Each file command first brings the explorer to the front; if the application has no
        // explorer page, the command does nothing more.
        explorerToFront();
        if (ExplorerPage* explorer = m_application.Explorer())
            explorer->StartNewContainer({}, m_application.Settings().GetByte(SETTING_ENCRYPT_ONLY, 0) != 0);
    });
    addAction(file, QStringLiteral("unhideDecrypt"), text(STRING_MENU_UNHIDE_DECRYPT), [this] {
        explorerToFront();
        if (ExplorerPage* explorer = m_application.Explorer())
            explorer->AskToOpen();
    });
    addAction(file, QStringLiteral("cancelProcess"), text(STRING_MENU_CANCEL_PROCESS), [this] {
        explorerToFront();
        if (ExplorerPage* explorer = m_application.Explorer())
            explorer->CancelOperation();
    });
    file->addSeparator();
    addAction(file, QStringLiteral("exit"), text(STRING_MENU_EXIT), [this] {
        close();
    })->setShortcut(QKeySequence::Quit);

    QMenu* components = menuBar()->addMenu(text(STRING_MENU_COMPONENTS));
    // A fresh icon list for the manager's components; the indices still match manager.At(index)
    // even for components that get no menu entry.
    OutBarIcons icons;
    manager.AddIcons(icons);
    for (size_t index = 0; index < manager.Count(); ++index) {
        const CAppComponent& component = manager.At(index);
        const CommandId id = component.Id();
        // Only components whose ids lie from COMMAND_EXPLORER to COMMAND_QUIET_PAD get a menu
        // entry.
        if (id < COMMAND_EXPLORER || id > COMMAND_QUIET_PAD)
            continue;
        QAction* action
            = addAction(components, QStringLiteral("component%1").arg(id), QString::fromStdString(component.Title()),
                        [this, id] { m_application.Components().Send(id, NOTIFY_CALLED); });
        action->setIcon(icons.icons.at(index));
    }

    QMenu* tools = menuBar()->addMenu(text(STRING_MENU_TOOLS));
    // Clears only the clipboard mode, not the selection or find buffers.
    addAction(tools, QStringLiteral("deleteClipboard"), text(STRING_MENU_DELETE_CLIPBOARD),
              [] { QApplication::clipboard()->clear(QClipboard::Clipboard); });
    addAction(tools, QStringLiteral("configuration"), text(STRING_MENU_CONFIGURATION),
              [this] { m_application.Configure(); });

    QMenu* help = menuBar()->addMenu(text(STRING_MENU_HELP));
    addAction(help, QStringLiteral("helpTopics"), text(STRING_MENU_HELP_TOPICS), [this] {
        m_application.Components().Send(COMMAND_HELP, NOTIFY_CALLED);
    })->setShortcut(QKeySequence::HelpContents);
    addAction(help, QStringLiteral("feedback"), text(STRING_MENU_FEEDBACK), [this] {
        // The feedback entry does nothing when no openAddress service is set.
        if (m_application.Services().openAddress)
            m_application.Services().openAddress(GetString(STRING_FEEDBACK_ADDRESS));
    });
    help->addSeparator();
    addAction(help, QStringLiteral("about"), text(STRING_MENU_ABOUT), [this] { showAbout(); });
}

QAction* MainWindow::action(const QString& name) const
{
    // nullptr for a name that was never registered.
    auto found = m_actions.find(name);
    return found == m_actions.end() ? nullptr : found->second;
}

void MainWindow::explorerToFront()
{
    CAppComponentManager& manager = m_application.Components();
    // Switches only when needed, so an explorer already in front is left untouched.
    if (manager.Current() != COMMAND_EXPLORER)
        manager.SwitchTo(COMMAND_EXPLORER);
}

void MainWindow::showFront()
{
    CAppComponentManager& manager = m_application.Components();
    // Starts from the current exclusive view; any active overlay replaces it, and the last active
    // overlay in manager order wins.
    CommandId front = manager.Current();
    for (size_t index = 0; index < manager.Count(); ++index) {
        const CAppComponent& component = manager.At(index);
        if (component.Kind() == ComponentKind::OverlayView && component.IsActive())
            front = component.Id();
    }
    // A component without a registered view leaves the stacked widget as it is.
    auto found = m_views.find(front);
    if (found != m_views.end())
        m_mainView->setCurrentWidget(found->second);
}

void MainWindow::showAbout()
{
    QMessageBox about(this);
    about.setObjectName(QStringLiteral("aboutBox"));
    // The menu label with its ellipsis removed serves as the box title.
    about.setWindowTitle(text(STRING_MENU_ABOUT).remove(QStringLiteral("...")));
    about.setIconPixmap(ApplicationIcon().pixmap(64, 64));
    // The title is HTML-escaped because the bold markup makes the text rich text.
    about.setText(QStringLiteral("<b>%1</b>").arg(text(STRING_APPLICATION_TITLE).toHtmlEscaped()));
    about.setInformativeText(QString::fromStdString(FormatString(GetString(STRING_ABOUT_TEXT), DEVADIRE_VERSION)));
    about.addButton(text(STRING_OK), QMessageBox::AcceptRole);
    // Blocks in a modal loop until the OK button or Escape closes the box.
    about.exec();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window closes only when every component agrees through CanClose; otherwise the close is
    // refused.
    if (m_application.Components().CanClose())
        event->accept();
    else
        event->ignore();
}

namespace {

// The first local file among the dropped items; empty when there is none.
QString droppedFile(const QMimeData* data)
{
    // No data or no URLs yields an empty path.
    if (!data || !data->hasUrls())
        return {};
    // URLs that are not local files are skipped, and only the first local one counts.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Without a local file the proposed drop is not accepted, so no drop follows.
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (openDropped(event->mimeData()))
        event->acceptProposedAction();
}

bool MainWindow::openDropped(const QMimeData* dropped)
{
    const QString path = droppedFile(dropped);
    ExplorerPage* explorer = m_application.Explorer();
    // Nothing is opened, and the drop is not accepted, when there is no path or no explorer page.
    if (path.isEmpty() || !explorer)
        return false;
    explorerToFront();
    // Opens with an empty password, leaving the explorer to ask for it.
    explorer->OpenProtectedFile(path.toStdString(), SecretString(), {});
    return true;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The layout is set on the first show only, so later shows keep any splitter position the user
    // chose.
    if (m_laidOut)
        return;
    m_laidOut = true;
    // The out-bar takes a fifth of the width, the main view the rest.
    const int width = std::max(this->width(), 800);
    m_splitter->setSizes({width / 5, width - width / 5});
    m_mainView->setMinimumWidth(width / 4);
}

} // namespace devadire::desktop
