#pragma once

#include "app/IComponentView.h"
#include "desktop/KeyLinkPicking.h"
#include "keylink3d/KeyLinkCommand.h"
#include "platform/Wipe.h"
#include "values/CValueSet.h"

#include <QPointF>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QQuickWidget;
class QQuickItem;

namespace devadire {
class CComponentSet;
namespace platform {
class IUserInterface;
}
} // namespace devadire

namespace devadire::desktop {

class KeyLinkDocuments;

// The KeyLink 3D view: the KeyLink tree of a root file drawn in 3D (Qt Quick 3D). A click on a
// node or an arrow runs the command of its anchor; afterwards the tree is built again.
class KeyLinkPage final : public QWidget, public IComponentView
{
    Q_OBJECT

public:
    KeyLinkPage(CComponentSet& components, platform::IUserInterface& ui, QWidget* parent = nullptr);
    ~KeyLinkPage() override;

    // Builds the tree of `path` opened with `password` and shows it.
    void setRoot(const std::string& path, const SecretString& password);
    // Shows a world as it is (the scene of the last tree, or any other).
    void showWorld(const CValueSet& world);
    const CValueSet& world() const { return m_world; }

    // Asks for a root file and its password, then shows its tree.
    void askForRoot();
    // Writes keylink.wrl and the icons into `folder`; false (with a message shown) on failure.
    bool exportWorld(const std::string& folder);
    // Runs a kl3dcmd:// URL; refused URLs are ignored.
    Q_INVOKABLE void runCommandUrl(const QString& url);
    // A click at (x, y) of the view: runs the anchor of the nearest object there, if any.
    Q_INVOKABLE void pickAt(qreal x, qreal y);

    // Where "open" commands go: the Explorer opens the file.
    std::function<void(const std::string& path)> openInExplorer;
    // Called before a command is run; returning true means it was taken care of.
    std::function<bool(const KeyLinkCommand& command)> commandHook;

    QQuickWidget* quickWidget() const { return m_quick; }
    // Where the object named `name` appears in the view's widget; nothing when it is not shown.
    std::optional<QPointF> screenPosition(const QString& name) const;
    // Makes viewpoint `index` (in the world's order) the current camera.
    void selectViewpoint(int index);

private:
    void runCommand(const KeyLinkCommand& command);
    bool editLink(const KeyLinkCommand& command, SecretString& password);
    SecretString passwordFor(const std::string& path);
    void rebuild();
    void reportFailure(int32_t code);
    QQuickItem* view() const;

    platform::IUserInterface& m_ui;
    CComponentSet& m_components;
    std::unique_ptr<KeyLinkDocuments> m_documents;
    QTemporaryDir m_folder; // the scene file and the icon images it shows
    int m_generation = 0;
    CValueSet m_world;
    std::vector<PickTarget> m_targets;
    std::string m_rootPath;
    SecretString m_rootPassword;
    QQuickWidget* m_quick;
    QComboBox* m_viewpoints;
    QLabel* m_status;
};

} // namespace devadire::desktop
