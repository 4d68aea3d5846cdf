#pragma once

#include "desktop/ExplorerPage.h"

class QTextBrowser;

namespace devadire {
class CAppComponentManager;
namespace platform {
class IUserInterface;
}
} // namespace devadire

namespace devadire::desktop {

// The explorer's start page with its commands.
// FIXME: the folder tree, the file list and the Secure Space of an open file come next; until
// then the entry points say so and report failure.
class ExplorerView final : public ExplorerPage
{
    Q_OBJECT

public:
    // `headerWidth`: the right-hand header area of the views, 75 pixels for German and 120
    // otherwise.
    ExplorerView(CAppComponentManager& manager, platform::IUserInterface& userInterface, int headerWidth,
                 QWidget* parent = nullptr);

    int OpenProtectedFile(const std::string& path, const SecretString& password,
                          const std::string& targetFolder) override;
    int StartNewContainer(const std::string& name, bool encryptOnly) override;
    int ProtectFiles(const std::vector<std::string>& paths, bool encryptOnly) override;
    void AskToOpen() override;
    void CancelOperation() override { }
    bool HasOpenDocument() const override { return false; }
    bool IsBusy() const override { return false; }

    void ApplySettings(const CValueSet& settings) override;

    int HeaderWidth() const { return m_headerWidth; }
    // Runs a page command ("v2cmd:new", "v2cmd:open", "v2cmd:closeandsecure", "v2cmd:morehelp").
    void RunPageCommand(const QString& command);

private:
    int notYet();
    QString startPage() const;

    CAppComponentManager& m_manager;
    platform::IUserInterface& m_userInterface;
    int m_headerWidth;
    bool m_encryptOnly = false;
    QTextBrowser* m_page;
};

} // namespace devadire::desktop
