#pragma once

#include "app/IComponentView.h"
#include "platform/Wipe.h"

#include <QWidget>
#include <string>
#include <vector>

namespace devadire::desktop {

// The Devadire Explorer as the rest of the application sees it: the view of the explorer
// component and the entry points that start-up, the menu and the file-manager hand-over use.
// Results follow the protection operations: 1 when the operation succeeded, else 0.
class ExplorerPage : public QWidget, public IComponentView
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Opens a protected file. With a target folder its content is restored there and the file is
    // closed again. An empty password asks for one.
    virtual int OpenProtectedFile(const std::string& path, const SecretString& password,
                                  const std::string& targetFolder)
        = 0;
    // Starts a new container; `name` may be empty (asked later).
    virtual int StartNewContainer(const std::string& name, bool encryptOnly) = 0;
    // A new container holding `paths`, saved, closed and secured; asks whether to shred the
    // originals.
    virtual int ProtectFiles(const std::vector<std::string>& paths, bool encryptOnly) = 0;
    // Asks for a protected file and opens it.
    virtual void AskToOpen() = 0;
    // Asks the running operation to stop at its next safe point.
    virtual void CancelOperation() = 0;
    // While a protected file is open or an operation runs the desktop session must not end.
    virtual bool HasOpenDocument() const = 0;
    virtual bool IsBusy() const = 0;
};

} // namespace devadire::desktop
