/*
 * Implements the explorer view: folders and files on the left and, on the right, a help or command
 * page above the Secure Space, the work folder that holds an open protected file's content. Each
 * document operation (open, new, add, save, change password, close and secure) holds an
 * OperationScope. The scope counts nested operations, clears the cancel flag at the outermost
 * level and refreshes the actions. The heavy steps run through runWork on a worker thread while a
 * local event loop keeps the window responsive. m_open, m_busy and m_operations are shared by all
 * operations and decide which actions are enabled; results are 1 on success and 0 otherwise.
 */
#include "desktop/ExplorerView.h"

#include "app/ApplicationCallback.h"
#include "app/CAppComponentManager.h"
#include "app/EngineMessages.h"
#include "app/LocalisedStrings.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/VisibleHidingQuestion.h"
#include "desktop/FileDialog.h"
#include "desktop/HelpWindow.h"
#include "desktop/StringIds.h"
#include "document/CDevadireDoc.h"
#include "document/DocumentInputs.h"
#include "document/WorkFolderFiles.h"
#include "engine/DetectabilityCheck.h"
#include "engine/ProtectedPayload.h"
#include "platform/FileSystem.h"
#include "platform/UserInterface.h"
#include "shred/CSecureSpace.h"
#include "shred/Wiper.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemModel>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QMimeData>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace devadire::desktop {

using namespace DocumentResult;

namespace {

QString text(uint32_t id)
{
    return QString::fromStdString(GetString(id));
}

// Only the first "%s" is replaced, and a text without one comes back unchanged. Example: "X %s"
// with "a.vef" gives "X a.vef".
std::string withName(uint32_t id, const std::string& name)
{
    std::string shown = GetString(id);
    if (size_t at = shown.find("%s"); at != std::string::npos)
        shown.replace(at, 2, name);
    return shown;
}

// Returns everything after the last '/', or the whole path when there is none.
std::string fileName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file system's columns under the table's names.
class NamedColumnsModel final : public QFileSystemModel
{
public:
    using QFileSystemModel::QFileSystemModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the first four horizontal sections in the display role take names from the string
        // table; every other request keeps the file system model's header.
        static constexpr uint32_t NAMES[] = {1290, 1291, 1292, 1293};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return text(NAMES[section]);
        return QFileSystemModel::headerData(section, orientation, role);
    }
};

// The short help of an open file takes the height its text needs, within these bounds (the upper
// one a share of the page area).
constexpr int PAGE_STRIP_MINIMUM = 80;
// Example: in a 600-pixel page area the help strip may grow to at most 270 pixels.
constexpr int PAGE_STRIP_MAXIMUM_PERCENT = 45;

// Used for both the file list and the Secure Space. The table sorts by name, allows several rows
// to be selected and rows to be dragged, and sets four column widths.
QTreeView* fileTable(QFileSystemModel* model, QWidget* parent)
{
    auto* view = new QTreeView(parent);
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setDragEnabled(true);
    const int widths[] = {200, 90, 220, 110};
    for (int column = 0; column < 4; ++column)
        view->setColumnWidth(column, widths[column]);
    return view;
}

// Only local-file URLs count. Other links and null mime data give an empty list, which callers
// treat as nothing to accept.
std::vector<std::string> localFiles(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

} // namespace

// The callback, the Secure Space and the document are all given m_workerInterface rather than the
// plain user interface.
ExplorerView::ExplorerView(CAppComponentManager& manager, platform::IUserInterface& userInterface,
                           CComponentSet& components, int headerWidth, QWidget* parent)
    : ExplorerPage(parent)
    , m_manager(manager)
    , m_userInterface(userInterface)
    , m_workerInterface(userInterface)
    , m_components(components)
    , m_callback(std::make_unique<CApplicationCallback>(m_workerInterface, ActiveLanguage(), true, ReadExeDir()))
    , m_space(std::make_unique<CSecureSpace>(WipeSettings{&m_workerInterface, ActiveLanguage(), 0, {}}))
    , m_headerWidth(headerWidth)
    , m_page(new QTextBrowser)
{
    setObjectName(QStringLiteral("explorerView"));
    setAcceptDrops(true);
    // The document is made here, after m_space and m_callback exist, because it takes both.
    m_document = std::make_unique<CDevadireDoc>(m_components, *m_space, m_workerInterface, m_callback->Callback());

    m_page->setObjectName(QStringLiteral("startPage"));
    m_page->setOpenLinks(false);
    // Links are not followed as addresses; each href goes to RunPageCommand as a v2cmd command.
    connect(m_page, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { RunPageCommand(url.toString()); });

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(buildFileSystemSide());
    splitter->addWidget(buildSecureSpaceSide());
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    auto* toolBar = new QToolBar;
    toolBar->setObjectName(QStringLiteral("explorerTools"));
    // The actions must exist before the toolbar takes them. showDocument and updateActions below
    // then set the closed, idle state.
    buildActions();
    for (QAction* action : m_startActions)
        toolBar->addAction(action);
    toolBar->addSeparator();
    for (QAction* action : m_documentActions)
        toolBar->addAction(action);
    toolBar->addSeparator();
    toolBar->addAction(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);
    showDocument();
    updateActions();
}

ExplorerView::~ExplorerView()
{
    // The window is being torn down around the explorer: shred without showing progress.
    m_workerInterface.dropProgress();
    // Reset shreds the Secure Space. A failure can only be reported, because the view is going
    // away in any case.
    if (m_document && !m_document->Reset())
        m_userInterface.messageBox(GetString(STRING_SECURE_SPACE_NOT_SHREDDED), platform::MessageButtons::Ok,
                                   platform::MessageIcon::Error);
}

void ExplorerView::buildActions()
{
    // Each action is owned by the view and gets its localised text and object name before being
    // connected to its slot.
    auto make = [this](uint32_t id, const char* name, auto slot) {
        auto* action = new QAction(text(id), this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_startActions = {
        make(STRING_EXPLORER_NEW_ACTION, "actionNew", [this] { StartNewContainer({}, m_encryptOnly); }),
        make(STRING_EXPLORER_OPEN_ACTION, "actionOpen", [this] { AskToOpen(); }),
    };
    m_documentActions = {
        make(STRING_EXPLORER_ADD_FILES, "actionAddFiles",
             [this] {
                 QString path = FileDialog::instance().getOpenFileName(this, text(STRING_CHOOSE_FILES_TO_ADD), {}, {});
                 if (!path.isEmpty())
                     AddFiles({path.toStdString()});
             }),
        make(STRING_EXPLORER_PASTE, "actionPaste", [this] { pasteFiles(); }),
        make(STRING_EXPLORER_SAVE, "actionSave", [this] { Save(); }),
        make(STRING_EXPLORER_SAVE_CONTAINER, "actionSaveContainer", [this] { SaveAs(false); }),
        make(STRING_EXPLORER_SAVE_CARRIER, "actionSaveCarrier", [this] { SaveAs(true); }),
        make(STRING_EXPLORER_CHANGE_PASSWORD, "actionChangePassword", [this] { ChangePassword(); }),
        make(STRING_EXPLORER_CLOSE_AND_SECURE, "actionCloseAndSecure", [this] { CloseAndSecure(); }),
    };
    // Index 1 is Paste. Its shortcut is limited to this view and its children, and the action is
    // added to the view so the key works without the toolbar.
    m_documentActions[1]->setShortcut(QKeySequence::Paste);
    m_documentActions[1]->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_documentActions[1]);
    m_cancel = make(STRING_CANCEL_OPERATION, "actionCancel", [this] { CancelOperation(); });
}

QWidget* ExplorerView::buildFileSystemSide()
{
    auto* side = new QSplitter(Qt::Vertical);
    m_folderModel = new QFileSystemModel(this);
    // Directories only, starting from the file system root. Only the name column is shown, and the
    // tree opens at the home folder.
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folderModel->setRootPath(QDir::rootPath());
    m_folders = new QTreeView;
    m_folders->setObjectName(QStringLiteral("folderTree"));
    m_folders->setModel(m_folderModel);
    for (int column = 1; column < m_folderModel->columnCount(); ++column)
        m_folders->hideColumn(column);
    m_folders->setHeaderHidden(true);
    m_folders->setCurrentIndex(m_folderModel->index(QDir::homePath()));

    m_fileModel = new NamedColumnsModel(this);
    m_fileModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    m_files = fileTable(m_fileModel, side);
    m_files->setObjectName(QStringLiteral("fileList"));
    m_files->setRootIndex(m_fileModel->setRootPath(QDir::homePath()));
    // Choosing a folder in the tree re-roots the file list there.
    connect(m_folders->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        m_files->setRootIndex(m_fileModel->setRootPath(m_folderModel->filePath(index)));
    });
    side->addWidget(m_folders);
    side->addWidget(m_files);
    return side;
}

QWidget* ExplorerView::buildSecureSpaceSide()
{
    auto* side = new QWidget;
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("secureSpaceTitle"));
    m_title->setMinimumWidth(m_headerWidth);
    m_title->setStyleSheet(QStringLiteral("font-weight: bold; padding: 6px; background: #1b3a66; color: white;"));
    m_storedModel = new NamedColumnsModel(this);
    m_storedModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Read-only, so the Secure Space table cannot rename or delete files through the model.
    m_storedModel->setReadOnly(true);
    m_stored = fileTable(m_storedModel, side);
    m_stored->setObjectName(QStringLiteral("secureSpace"));
    m_stored->setRootIsDecorated(true);
    // Drops are refused here and handled by the view's own dropEvent.
    m_stored->setAcceptDrops(false);
    // Activating a row opens that file with the desktop's default program; folders are skipped in
    // openStoredFile.
    connect(m_stored, &QTreeView::activated, this,
            [this](const QModelIndex& index) { openStoredFile(m_storedModel->filePath(index)); });
    // The page above the Secure Space; the user moves the border between them.
    m_pageAndSpace = new QSplitter(Qt::Vertical);
    m_pageAndSpace->setObjectName(QStringLiteral("pageAndSpace"));
    m_pageAndSpace->setChildrenCollapsible(false);
    m_pageAndSpace->addWidget(m_page);
    m_pageAndSpace->addWidget(m_stored);
    // Only the Secure Space grows with the area; showDocument sets the page's height.
    m_pageAndSpace->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_pageAndSpace, 1);
    return side;
}

void ExplorerView::SetPageFolder(const std::string& folder)
{
    m_pageFolder = folder;
    // The page is shown again, so it comes from the new folder.
    showPage();
}

QString ExplorerView::pageHtml(const QString& page) const
{
    // An empty folder or an unreadable file falls back to the built-in page of the same name.
    const std::string path = m_pageFolder.empty() ? std::string() : HelpPagePath(m_pageFolder, page.toStdString());
    QFile file(QString::fromStdString(path));
    if (!path.empty() && file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll());
    return builtInPage(page);
}

QString ExplorerView::builtInPage(const QString& page) const
{
    // Texts are HTML-escaped before they go into the markup.
    auto escaped = [](uint32_t id) { return text(id).toHtmlEscaped(); };
    if (page == QLatin1String("MAIN"))
        return QStringLiteral("<html><body style=\"font-family: sans-serif; margin: 24px;\">"
                              "<h1 style=\"color: #1b3a66;\">%1</h1><p>%2</p>"
                              "<table cellspacing=\"12\"><tr><td><a href=\"v2cmd:new\"><b>%3</b></a></td></tr>"
                              "<tr><td><a href=\"v2cmd:open\"><b>%4</b></a></td></tr>"
                              "<tr><td><a href=\"v2cmd:morehelp\">%5</a></td></tr></table></body></html>")
            .arg(escaped(1157), escaped(STRING_EXPLORER_INTRODUCTION), escaped(STRING_EXPLORER_NEW),
                 escaped(STRING_EXPLORER_OPEN), escaped(STRING_EXPLORER_MORE_HELP));
    // Any name other than MAIN and MINIHELP_ENCRYPT gets the decrypt hint.
    const uint32_t hint
        = page == QLatin1String("MINIHELP_ENCRYPT") ? STRING_EXPLORER_HELP_ENCRYPT : STRING_EXPLORER_HELP_DECRYPT;
    return QStringLiteral("<html><body style=\"font-family: sans-serif; margin: 12px;\"><p>%1</p>"
                          "<p><a href=\"v2cmd:closeandsecure\">%2</a> · <a href=\"v2cmd:morehelp\">%3</a></p>"
                          "</body></html>")
        .arg(escaped(hint), escaped(STRING_EXPLORER_CLOSE_AND_SECURE), escaped(STRING_EXPLORER_MORE_HELP));
}

void ExplorerView::showPage()
{
    // The page follows the document: MAIN while nothing is open, the encrypt hint for a new file
    // without a target, and the decrypt hint for a file that has one.
    if (!m_open)
        m_shownPage = QStringLiteral("MAIN");
    else if (m_document->TargetPath().empty())
        m_shownPage = QStringLiteral("MINIHELP_ENCRYPT");
    else
        m_shownPage = QStringLiteral("MINIHELP_DECRYPT");
    QString html = pageHtml(m_shownPage);
    // A file opened without a check against changes says so for as long as it is shown.
    if (m_shownPage == QLatin1String("MINIHELP_DECRYPT") && m_document->LastProtection() == Protection::Unprotected) {
        const QString notice = QStringLiteral("<p style=\"color: #a04000;\"><b>%1</b></p>")
                                   .arg(text(STRING_NO_TAMPER_PROTECTION).toHtmlEscaped());
        // The notice goes before the closing body tag, or at the end when the page has none. The
        // tag is searched without regard to case, since the page can come from disk.
        const qsizetype end = html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
        html.insert(end < 0 ? html.size() : end, notice);
    }
    m_page->setHtml(html);
}

void ExplorerView::RunPageCommand(const QString& command)
{
    // Page commands are ignored while busy, and unknown commands do nothing.
    if (IsBusy())
        return;
    if (command == QLatin1String("v2cmd:new"))
        StartNewContainer({}, m_encryptOnly);
    else if (command == QLatin1String("v2cmd:open"))
        AskToOpen();
    else if (command == QLatin1String("v2cmd:closeandsecure"))
        CloseAndSecure();
    else if (command == QLatin1String("v2cmd:morehelp"))
        m_manager.Send(COMMAND_HELP, NOTIFY_CALLED);
}

void ExplorerView::ApplySettings(const CValueSet& settings)
{
    // The defaults are encrypt-only off, embedding 1, asking 1 and format 0. Only m_encryptOnly
    // becomes a bool; the other values are kept as bytes for saveDocument and SaveAs.
    m_encryptOnly = settings.GetByte(SETTING_ENCRYPT_ONLY, 0) != 0;
    m_embedding = settings.GetByte(SETTING_EMBEDDING, 1);
    m_askBeforeVisibleHiding = settings.GetByte(SETTING_ASK_BEFORE_VISIBLE_HIDING, 1);
    m_protectionFormat = settings.GetByte(SETTING_PROTECTION_FORMAT, 0);
}

int32_t ExplorerView::saveDocument(CDevadireDoc::SaveRequest& request)
{
    // A carrier is looked at before it replaces the original: when the hidden data would show, the
    // user is asked (on this thread, while the work waits) unless the settings say not to.
    CValueSet settings;
    settings.SetByte(SETTING_EMBEDDING, m_embedding);
    settings.SetByte(SETTING_ASK_BEFORE_VISIBLE_HIDING, m_askBeforeVisibleHiding);
    request.embedding = EmbeddingSetting(settings);
    // The review lives in this frame. runWork returns only after Save has finished, so the pointer
    // stays valid for the whole save.
    DetectabilityReview review(VisibleHidingQuestion(settings, m_workerInterface));
    request.review = &review;
    // Cancel stops the save at the next piece; the old target stays as it was.
    request.cancelled = [this] { return m_cancelled.load(); };
    return runWork([&] { return m_document->Save(request); });
}

bool ExplorerView::HasOpenDocument() const
{
    return m_open;
}

std::string ExplorerView::SecureSpaceFolder() const
{
    return m_open ? m_document->WorkFolder() : std::string();
}

// Returns false to keep the window open. With operations running, m_closeRequested makes the last
// OperationScope close the window once they end. Otherwise an open file is saved, if it has a
// target, and shredded before closing is allowed.
bool ExplorerView::MayCloseApplication()
{
    // A running operation is asked to stop; the window closes again once it has ended.
    if (m_operations > 0) {
        CancelOperation();
        m_closeRequested = true;
        return false;
    }
    return !m_open || CloseAndSecure() == 1;
}

ExplorerView::OperationScope::OperationScope(ExplorerView& view)
    : m_view(view)
{
    // Only the outermost scope clears the cancel flag, so a cancel during ProtectFiles also stops
    // the nested calls that follow.
    if (m_view.m_operations++ == 0)
        m_view.m_cancelled = false;
    m_view.updateActions();
}

ExplorerView::OperationScope::~OperationScope()
{
    // The actions are refreshed only when the last scope ends.
    if (--m_view.m_operations == 0)
        m_view.updateActions();
    if (m_view.m_operations > 0 || !m_view.m_closeRequested)
        return;
    m_view.m_closeRequested = false;
    // The close is queued, so it runs after the current call stack has unwound. Nothing is closed
    // when the view is its own top-level window.
    if (QWidget* top = m_view.window(); top != &m_view)
        QMetaObject::invokeMethod(top, &QWidget::close, Qt::QueuedConnection);
}

void ExplorerView::updateActions()
{
    // Start actions need only an idle view, document actions need an idle view and an open file,
    // and Cancel is enabled only while busy.
    const bool busy = IsBusy();
    for (QAction* action : m_startActions)
        action->setEnabled(!busy);
    for (QAction* action : m_documentActions)
        action->setEnabled(!busy && m_open);
    m_cancel->setEnabled(busy);
    m_page->setEnabled(!busy);
}

void ExplorerView::showDocument()
{
    // The previous page is remembered so the strip is resized only when the page changes, which
    // keeps a border the user moved.
    const QString previousPage = m_shownPage;
    m_title->setVisible(m_open);
    m_stored->setVisible(m_open);
    showPage();
    if (!m_open) {
        // A closed document gets an empty root path, so no work folder stays listed.
        m_storedModel->setRootPath(QString());
        return;
    }
    std::string name
        = m_document->TargetPath().empty() ? GetString(STRING_EXPLORER_NEW_FILE) : fileName(m_document->TargetPath());
    m_title->setText(QString::fromStdString(withName(STRING_EXPLORER_CONTENT_OF, name)));
    QString folder = QString::fromStdString(m_document->WorkFolder());
    m_stored->setRootIndex(m_storedModel->setRootPath(folder));
    // Another short help: it takes the strip at the top that its text needs, the Secure Space the
    // rest. The user may move the border afterwards.
    if (m_shownPage != previousPage) {
        QTextDocument* page = m_page->document();
        const int width = m_page->viewport()->width();
        // A viewport of 100 pixels or less, for example one not yet laid out, measures the text at
        // 480.
        page->setTextWidth(width > 100 ? width : 480);
        // Example: total 600 gives largest 270. A 120-pixel text with a 1-pixel frame wants 124,
        // so the strip is 124 and the Secure Space 476. A wanted 40 is raised to 80.
        const int total = std::max(m_pageAndSpace->height(), 2 * PAGE_STRIP_MINIMUM);
        const int wanted = static_cast<int>(page->size().height()) + 2 * m_page->frameWidth() + 2;
        const int largest = std::max(PAGE_STRIP_MINIMUM, total * PAGE_STRIP_MAXIMUM_PERCENT / 100);
        const int strip = std::clamp(wanted, PAGE_STRIP_MINIMUM, largest);
        m_pageAndSpace->setSizes({strip, total - strip});
    }
}

// Runs the work on a thread-pool thread and waits in a nested event loop, so the window keeps
// painting. Callers capture locals by reference, which holds because this returns only after the
// work has ended.
int32_t ExplorerView::runWork(const std::function<int32_t()>& work)
{
    m_busy = true;
    updateActions();
    emit busyChanged(true);
    m_userInterface.showProgress(GetString(STRING_WORKING));

    QFutureWatcher<int32_t> watcher;
    QEventLoop waiting;
    connect(&watcher, &QFutureWatcher<int32_t>::finished, &waiting, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(work));
    // The loop is entered only while the work is still running.
    if (!watcher.isFinished())
        waiting.exec();
    // Notices the worker posted arrive before the work counts as done.
    QCoreApplication::sendPostedEvents();
    int32_t result = watcher.result();

    m_userInterface.hideProgress();
    m_busy = false;
    updateActions();
    emit busyChanged(false);
    return result;
}

int ExplorerView::report(int32_t result)
{
    if (result == OK)
        return 1;
    // Refusals the engine explained itself, a cancelled choice and the user's own cancel stay quiet.
    ShowEngineError(result, true, m_userInterface, ActiveLanguage());
    return 0;
}

int ExplorerView::reportProblem(uint32_t stringId, const std::string& detail)
{
    m_userInterface.messageBox(withName(stringId, detail), platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return 0;
}

int ExplorerView::OpenProtectedFile(const std::string& path, const SecretString& password,
                                    const std::string& targetFolder)
{
    OperationScope scope(*this);
    // An open file is closed and secured first, and a refusal there stops the open.
    if (m_busy || (m_open && CloseAndSecure() != 1))
        return 0;
    CDevadireDoc::LoadRequest request;
    request.path = path;
    request.password = password;
    // Cancel stops the load at the next piece; what it had restored is shredded with the Secure Space.
    request.cancelled = [this] { return m_cancelled.load(); };
    // An existing file without a password asks for one, and cancelling the prompt returns 0. A
    // path that does not exist goes to Load with the password as given.
    if (request.password.str().empty() && platform::exists(path)) {
        request.password = AskExistingPassword(m_components, path, withName(STRING_PASSWORD_FOR, fileName(path)));
        if (request.password.str().empty())
            return 0;
    }
    // After a failed load, whatever it had restored is shredded with the Secure Space.
    if (report(runWork([&] { return m_document->Load(request); })) != 1) {
        runWork([this] { return m_document->Reset() ? OK : UNKNOWN; });
        return 0;
    }
    m_open = true;
    if (targetFolder.empty()) {
        showDocument();
        return 1;
    }
    // Restore into the folder and close the file again.
    std::string problem;
    runWork([&] {
        ErrorOr<CopyTotals> copied = ExportFolder(m_document->WorkFolder(), targetFolder, {},
                                                  [this](const std::string&) { return !m_cancelled; });
        if (!copied)
            problem = copied.error().message;
        return copied ? OK : UNKNOWN;
    });
    // The file is closed even after a failed export, so a restore-here never leaves it open. The
    // export problem is reported ahead of the close result.
    const int closed = CloseAndSecure();
    if (!problem.empty())
        return reportProblem(STRING_FILES_NOT_RESTORED, problem);
    return closed;
}

int ExplorerView::StartNewContainer(const std::string& name, bool encryptOnly)
{
    OperationScope scope(*this);
    if (m_busy || (m_open && CloseAndSecure() != 1))
        return 0;
    // The argument overrides the setting for this document. Example: a shell hide request passes
    // false.
    m_encryptOnly = encryptOnly;
    // A work folder that cannot be made is reported as NO_TEMPORARY.
    if (runWork([this] { return m_document->EnsureWorkFolder() ? OK : NO_TEMPORARY; }) != OK)
        return report(NO_TEMPORARY);
    m_open = true;
    // The name is kept as the proposed file name for the first container save.
    m_pendingName = name;
    showDocument();
    return 1;
}

int ExplorerView::ProtectFiles(const std::vector<std::string>& paths, bool encryptOnly)
{
    // The outer scope keeps m_operations above zero through the nested calls, so a cancel anywhere
    // stops the rest. encryptOnly saves a container, otherwise a carrier.
    OperationScope scope(*this);
    if (StartNewContainer({}, encryptOnly) != 1)
        return 0;
    // On any failure the new container is closed and its work folder shredded; the originals are
    // left as they were.
    if (AddFiles(paths) != 1 || m_cancelled || SaveAs(!encryptOnly) != 1) {
        CloseAndSecure();
        return 0;
    }
    if (CloseAndSecure() != 1)
        return 0;
    // Shredding the originals is offered only after a secured save. The wipe's outcome does not
    // change the return value.
    if (m_userInterface.messageBox(GetString(176), platform::MessageButtons::YesNo, platform::MessageIcon::Question)
        == platform::ANSWER_YES) {
        runWork([&] {
            WipeSettings settings{&m_workerInterface, ActiveLanguage(), 0, {}};
            bool wiped = true;
            for (const std::string& path : paths)
                wiped = WipePath(path, {}, settings) && wiped;
            return wiped ? OK : UNKNOWN;
        });
    }
    return 1;
}

void ExplorerView::AskToOpen()
{
    if (IsBusy())
        return;
    QString path = FileDialog::instance().getOpenFileName(
        this, QString::fromStdString(GetString(STRING_CHOOSE_PROTECTED_FILE)), {}, {});
    if (!path.isEmpty())
        OpenProtectedFile(path.toStdString(), SecretString(), {});
}

int ExplorerView::AddFiles(const std::vector<std::string>& paths)
{
    OperationScope scope(*this);
    // An empty list or no open file returns 0 without a message.
    if (m_busy || !m_open || paths.empty())
        return 0;
    std::string problem;
    runWork([&] {
        ErrorOr<CopyTotals> copied
            = ImportIntoFolder(paths, m_document->WorkFolder(), [this](const std::string&) { return !m_cancelled; });
        if (!copied)
            problem = copied.error().message;
        return copied ? OK : UNKNOWN;
    });
    if (!problem.empty())
        return reportProblem(STRING_FILES_NOT_ADDED, problem);
    return 1;
}

int ExplorerView::Save()
{
    OperationScope scope(*this);
    if (m_busy || !m_open)
        return 0;
    // A file never saved goes to SaveAs, as a carrier unless encrypt-only; otherwise it is saved
    // in place with its current kind.
    if (m_document->TargetPath().empty())
        return SaveAs(!m_encryptOnly);
    CDevadireDoc::SaveRequest request;
    request.kind = m_document->Kind();
    return report(saveDocument(request));
}

int ExplorerView::SaveAs(bool carrier)
{
    OperationScope scope(*this);
    if (m_busy || !m_open)
        return 0;
    CDevadireDoc::SaveRequest request;
    request.when = SaveWhen::Always;
    request.kind = carrier ? DocumentKind::Carrier : DocumentKind::Container;
    std::string shownName = GetString(STRING_EXPLORER_NEW_FILE);
    // Only a container asks for a target here. A carrier leaves request.target unset and shows the
    // new-file name in the password prompt.
    if (!carrier) {
        QString target = FileDialog::instance().getSaveFileName(
            this, text(STRING_SAVE_PROTECTED_FILE), QString::fromStdString(m_pendingName), QStringLiteral("*.vef"));
        if (target.isEmpty())
            return 0;
        request.target = target.toStdString();
        shownName = fileName(*request.target);
    }
    request.password = AskNewPassword(m_components, shownName, GetString(STRING_NEW_PASSWORD_FOR));
    if (request.password.str().empty())
        return 0;
    // The format is set only for a container's first save: setting 1 gives Sealed, any other value
    // Classic.
    if (!carrier && m_document->TargetPath().empty())
        request.format = m_protectionFormat == 1 ? ProtectionFormat::Sealed : ProtectionFormat::Classic;
    const int saved = report(saveDocument(request));
    // The title and page are refreshed to follow the new target.
    showDocument();
    return saved;
}

int ExplorerView::ChangePassword()
{
    OperationScope scope(*this);
    if (m_busy || !m_open)
        return 0;
    std::string name
        = m_document->TargetPath().empty() ? GetString(STRING_EXPLORER_NEW_FILE) : fileName(m_document->TargetPath());
    SecretString password = AskNewPassword(m_components, name, GetString(STRING_NEW_PASSWORD_FOR));
    if (password.str().empty() || !m_document->SetPassword(password.str()))
        return 0;
    // A file never saved keeps the new password for its first save, and a saved file is saved
    // again at once.
    return m_document->TargetPath().empty() ? 1 : Save();
}

int ExplorerView::CloseAndSecure()
{
    OperationScope scope(*this);
    if (m_busy)
        return 0;
    // A file with a target is saved first and stays open if that fails. A new, never-saved file is
    // discarded without saving.
    if (m_open && !m_document->TargetPath().empty() && Save() != 1)
        return 0;
    const bool shredded = runWork([this] { return m_document->Reset() ? OK : UNKNOWN; }) == OK;
    // m_open is cleared even when shredding failed, and that failure is reported.
    m_open = false;
    m_pendingName.clear();
    showDocument();
    updateActions();
    if (!shredded)
        return reportProblem(STRING_SECURE_SPACE_NOT_SHREDDED, {});
    return 1;
}

void ExplorerView::ShowFolder(const QString& folder, const QString& treeRoot)
{
    // treeRoot, when given, narrows the tree. The folder is then selected, scrolled into view and
    // listed.
    if (!treeRoot.isEmpty())
        m_folders->setRootIndex(m_folderModel->index(treeRoot));
    QModelIndex index = m_folderModel->index(folder);
    m_folders->setCurrentIndex(index);
    m_folders->scrollTo(index);
    m_files->setRootIndex(m_fileModel->setRootPath(folder));
}

void ExplorerView::pasteFiles()
{
    AddFiles(localFiles(QApplication::clipboard()->mimeData()));
}

void ExplorerView::openStoredFile(const QString& path)
{
    if (!QFileInfo(path).isDir())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ExplorerView::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only onto an open, idle document and only with at least one local file.
    if (m_open && !m_busy && !localFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

void ExplorerView::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths = localFiles(event->mimeData());
    // The paths are copied into the queued call, because the event's data is gone once this
    // handler returns.
    event->acceptProposedAction();
    // The drop's source waits while the files are copied; let it go first.
    QMetaObject::invokeMethod(
        this, [this, paths] { AddFiles(paths); }, Qt::QueuedConnection);
}

} // namespace devadire::desktop
