#pragma once

#include "desktop/ExplorerPage.h"
#include "desktop/UiThread.h"
#include "document/CDevadireDoc.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QFileSystemModel;
class QLabel;
class QSplitter;
class QTextBrowser;
class QTreeView;

namespace devadire {
class CAppComponentManager;
class CApplicationCallback;
class CComponentSet;

class CSecureSpace;
namespace platform {
class IUserInterface;
}
} // namespace devadire

namespace devadire::desktop {

// The Devadire Explorer: the file system's folder tree and file list beside the page area: the
// start page while no file is open, else a short help above the open protected file's Secure
// Space, one for a new file and one for an opened file.
//
// Loading, saving, copying and shredding run on a worker thread while the window goes on; the
// entry points wait for their work in a local event loop and return its result. Commands that
// would touch the document are disabled until the work ends, and the engine's questions are
// answered on the user-interface thread.
class ExplorerView final : public ExplorerPage
{
    Q_OBJECT

public:
    // `headerWidth`: the right-hand header area of the views, 75 pixels for German and 120
    // otherwise.
    ExplorerView(CAppComponentManager& manager, platform::IUserInterface& userInterface, CComponentSet& components,
                 int headerWidth, QWidget* parent = nullptr);
    ~ExplorerView() override;

    int OpenProtectedFile(const std::string& path, const SecretString& password,
                          const std::string& targetFolder) override;
    int StartNewContainer(const std::string& name, bool encryptOnly) override;
    int ProtectFiles(const std::vector<std::string>& paths, bool encryptOnly) override;
    void AskToOpen() override;
    void CancelOperation() override { m_cancelled = true; }
    bool HasOpenDocument() const override;
    bool IsBusy() const override { return m_busy || m_operations > 0; }

    void ApplySettings(const CValueSet& settings) override;
    bool MayCloseApplication() override;

    int HeaderWidth() const { return m_headerWidth; }
    // The folder with the pages "MAIN.html", "MINIHELP_ENCRYPT.html" and "MINIHELP_DECRYPT.html"
    // of the active language; a page missing there is shown from the built-in text.
    void SetPageFolder(const std::string& folder);
    // The page shown: "MAIN", "MINIHELP_ENCRYPT" or "MINIHELP_DECRYPT".
    QString ShownPage() const { return m_shownPage; }
    // Runs a page command ("v2cmd:new", "v2cmd:open", "v2cmd:closeandsecure", "v2cmd:morehelp").
    void RunPageCommand(const QString& command);

    // The commands of an open file; each returns 1 on success, else 0 after telling why.
    int AddFiles(const std::vector<std::string>& paths);
    int Save();
    int SaveAs(bool carrier);
    int ChangePassword();
    int CloseAndSecure();
    // Shows `folder` in the folder tree and the file list; with `treeRoot` the tree starts there.
    void ShowFolder(const QString& folder, const QString& treeRoot = {});
    // The Secure Space of the open file; empty while none is open.
    std::string SecureSpaceFolder() const;

signals:
    void busyChanged(bool busy);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // One entry point at work: the outermost clears an old cancel, and a close asked for meanwhile
    // happens when it ends.
    class OperationScope
    {
    public:
        explicit OperationScope(ExplorerView& view);
        ~OperationScope();
        OperationScope(const OperationScope&) = delete;
        OperationScope& operator=(const OperationScope&) = delete;

    private:
        ExplorerView& m_view;
    };

    void buildActions();
    QWidget* buildFileSystemSide();
    QWidget* buildSecureSpaceSide();
    QString pageHtml(const QString& page) const;
    QString builtInPage(const QString& page) const;
    void showPage();
    void showDocument();
    void updateActions();
    // Runs `work` on the worker thread; the window goes on until it returns.
    int32_t runWork(const std::function<int32_t()>& work);
    // Saves through the settings' embedding and the question before a detectable carrier.
    int32_t saveDocument(CDevadireDoc::SaveRequest& request);
    int report(int32_t result);
    int reportProblem(uint32_t stringId, const std::string& detail);
    void pasteFiles();
    void openStoredFile(const QString& path);

    CAppComponentManager& m_manager;
    platform::IUserInterface& m_userInterface;
    WorkerUserInterface m_workerInterface;
    CComponentSet& m_components;
    std::unique_ptr<CApplicationCallback> m_callback;
    std::unique_ptr<CSecureSpace> m_space;
    std::unique_ptr<CDevadireDoc> m_document;
    int m_headerWidth;
    bool m_encryptOnly = false;
    // From the settings: how carriers are written and whether a detectable one is asked about
    // first; the format of new containers.
    uint8_t m_embedding = 1;
    uint8_t m_askBeforeVisibleHiding = 1;
    uint8_t m_protectionFormat = 0;
    std::string m_pendingName; // the name a new file was started with
    bool m_open = false;
    bool m_busy = false;
    std::atomic<bool> m_cancelled{false};
    int m_operations = 0; // entry points running, nested ones included
    bool m_closeRequested = false;

    std::string m_pageFolder;
    QString m_shownPage;
    QTextBrowser* m_page;
    QSplitter* m_pageAndSpace = nullptr;
    QTreeView* m_folders = nullptr;
    QTreeView* m_files = nullptr;
    QTreeView* m_stored = nullptr;
    QFileSystemModel* m_folderModel = nullptr;
    QFileSystemModel* m_fileModel = nullptr;
    QFileSystemModel* m_storedModel = nullptr;
    QLabel* m_title = nullptr;
    std::vector<QAction*> m_documentActions;
    std::vector<QAction*> m_startActions;
    QAction* m_cancel = nullptr;
};

} // namespace devadire::desktop
