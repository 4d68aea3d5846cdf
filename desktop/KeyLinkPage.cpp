/*
 * Shows the KeyLink tree of a protected file as a Qt Quick 3D scene inside a widget and turns
 * clicks in the scene into KeyLink commands. setRoot stores the root path and password; rebuild
 * asks KeyLinkDocuments for the tree and builds a world value set from it, and showWorld turns
 * that world into a QML file in m_folder and loads it. Clicks reach pickAt through the "page"
 * context property and become a ray from the camera, which PickAnchor matches to a command URL.
 * runCommand then asks for passwords, edits through LinkDialog and rebuilds. The last world shown
 * is also what the export button writes.
 */
#include "desktop/KeyLinkPage.h"

#include "app/LocalisedStrings.h"
#include "components/ComponentCalls.h"
#include "desktop/FileDialog.h"
#include "desktop/KeyLinkDocuments.h"
#include "desktop/KeyLinkPicking.h"
#include "desktop/KeyLinkQml.h"
#include "desktop/StringIds.h"
#include "engine/DocumentResult.h"
#include "keylink3d/KeyLinkScene.h"
#include "keylink3d/Scene3D.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace devadire::desktop {

namespace {

QString Text(uint32_t id)
{
    return QString::fromStdString(GetString(id));
}

QString Format(uint32_t id, const std::string& value)
{
    return QString::fromStdString(FormatString(GetString(id), value));
}

// The five icon kinds whose images the constructor writes into m_folder.
constexpr LinkIcon ICONS[] = {LinkIcon::Text, LinkIcon::Graphic, LinkIcon::Sound, LinkIcon::Container, LinkIcon::Other};

// The frame around the scene: the view, its headlight, and a click that follows an anchor.
constexpr const char* SCENE_FRAME = R"(import QtQuick
import QtQuick3D

Item {
    View3D {
        id: view
        objectName: "view"
        anchors.fill: parent
        environment: SceneEnvironment {
            clearColor: %1
            backgroundMode: SceneEnvironment.Color
            antialiasingMode: SceneEnvironment.MSAA
        }
        camera: %2
        Node {
            id: scene
            DirectionalLight {
                rotation: view.camera ? view.camera.sceneRotation : Qt.quaternion(1, 0, 0, 0)
                ambientColor: Qt.rgba(0.3, 0.3, 0.3, 1)
            }
%3
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: (mouse) => page.pickAt(mouse.x, mouse.y)
    }
}
)";

// The small dialog for a KeyLink's target: path, bit level and password.
class LinkDialog final : public QDialog
{
public:
    // The path is shown through fromStoredText and read back through toStoredText in fields(), so
    // the text stays in its stored form in LinkFields.
    LinkDialog(QWidget* parent, const KeyLinkDocuments::LinkFields& fields)
        : QDialog(parent)
    {
        setWindowTitle(Text(STRING_KEYLINK_DIALOG_TITLE));
        auto* form = new QFormLayout(this);
        auto* row = new QHBoxLayout;
        m_path = new QLineEdit(QString::fromStdString(platform::fromStoredText(fields.path)), this);
        auto* browse = new QPushButton(Text(STRING_KEYLINK_BROWSE), this);
        // Browsing starts from the path already typed, and a cancelled choice keeps it.
        connect(browse, &QPushButton::clicked, this, [this] {
            QString chosen = FileDialog::instance().getOpenFileName(this, Text(STRING_KEYLINK_CHOOSE_LINKED),
                                                                    m_path->text(), QString());
            if (!chosen.isEmpty())
                m_path->setText(chosen);
        });
        row->addWidget(m_path);
        row->addWidget(browse);
        form->addRow(Text(STRING_KEYLINK_LINKED_FILE), row);
        m_bitLevel = new QSpinBox(this);
        // The range matches uint8_t, so the cast in fields() never truncates.
        m_bitLevel->setRange(0, 255);
        m_bitLevel->setValue(fields.bitLevel);
        form->addRow(Text(STRING_KEYLINK_BIT_LEVEL), m_bitLevel);
        m_password = new QLineEdit(QString::fromStdString(fields.password.str()), this);
        m_password->setEchoMode(QLineEdit::Password);
        form->addRow(Text(STRING_KEYLINK_PASSWORD), m_password);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        form->addRow(buttons);
        m_path->setMinimumWidth(320);
    }

    // Reads the widgets at the moment of the call, so it is used after exec() has been accepted
    // and before the dialog is destroyed.
    KeyLinkDocuments::LinkFields fields() const
    {
        KeyLinkDocuments::LinkFields fields;
        fields.path = platform::toStoredText(m_path->text().toStdString());
        fields.bitLevel = static_cast<uint8_t>(m_bitLevel->value());
        fields.password = SecretString(m_password->text().toStdString());
        return fields;
    }

    ~LinkDialog() override
    {
        // The typed password is not left in the line edit's buffer longer than needed.
        m_password->clear();
    }

private:
    QLineEdit* m_path;
    QSpinBox* m_bitLevel;
    QLineEdit* m_password;
};

} // namespace

// Builds the toolbar and the empty 3D view, and writes each icon image into m_folder under its
// icon file name; a file that cannot be opened is skipped without a message.
KeyLinkPage::KeyLinkPage(CComponentSet& components, platform::IUserInterface& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_components(components)
    , m_documents(std::make_unique<KeyLinkDocuments>(components, ui))
{
    for (LinkIcon icon : ICONS) {
        QFile file(m_folder.filePath(QString::fromLatin1(IconFileName(icon))));
        const std::string_view image = IconImage(icon);
        if (file.open(QIODevice::WriteOnly))
            file.write(image.data(), static_cast<qint64>(image.size()));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 6, 6, 0);
    auto* open = new QPushButton(Text(STRING_KEYLINK_OPEN_ROOT), this);
    open->setObjectName(QStringLiteral("openRoot"));
    connect(open, &QPushButton::clicked, this, &KeyLinkPage::askForRoot);
    auto* exportButton = new QPushButton(Text(STRING_KEYLINK_EXPORT), this);
    exportButton->setObjectName(QStringLiteral("exportWorld"));
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, Text(STRING_KEYLINK_EXPORT_FOLDER));
        if (!folder.isEmpty())
            exportWorld(folder.toStdString());
    });
    m_viewpoints = new QComboBox(this);
    m_viewpoints->setObjectName(QStringLiteral("viewpoints"));
    m_viewpoints->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only on the user's choice, so the setCurrentIndex call in selectViewpoint
    // does not call back into it.
    connect(m_viewpoints, qOverload<int>(&QComboBox::activated), this, &KeyLinkPage::selectViewpoint);
    m_status = new QLabel(Text(STRING_KEYLINK_NO_ROOT), this);
    bar->addWidget(open);
    bar->addWidget(exportButton);
    bar->addWidget(new QLabel(Text(STRING_KEYLINK_VIEWPOINT), this));
    bar->addWidget(m_viewpoints);
    bar->addWidget(m_status, 1);
    layout->addLayout(bar);

    m_quick = new QQuickWidget(this);
    m_quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
    // Exposes this page to QML as "page", which the MouseArea of SCENE_FRAME calls pickAt on.
    m_quick->rootContext()->setContextProperty(QStringLiteral("page"), this);
    m_quick->setMinimumSize(320, 240);
    layout->addWidget(m_quick, 1);
    // Qt Quick 3D is loaded with the first tree, not at start-up; until then the view is empty.
    m_quick->setClearColor(QColor::fromRgbF(0.08f, 0.08f, 0.2f));
    // m_world starts as NewWorld() so that exportWorld has a world to write before any root is
    // chosen.
    m_world = NewWorld();
}

KeyLinkPage::~KeyLinkPage() = default;

void KeyLinkPage::setRoot(const std::string& path, const SecretString& password)
{
    m_rootPath = path;
    m_rootPassword = password;
    rebuild();
}

void KeyLinkPage::rebuild()
{
    // Before a root is set there is nothing to rebuild.
    if (m_rootPath.empty())
        return;
    KeyLinkSceneTexts texts;
    // The state texts are read from consecutive string ids starting at STRING_KEYLINK_STATE_VALID,
    // one per element of texts.states, so those ids have to stay in that order.
    for (size_t i = 0; i < std::size(texts.states); ++i)
        texts.states[i] = GetString(STRING_KEYLINK_STATE_VALID + static_cast<uint32_t>(i));
    texts.info = GetString(STRING_KEYLINK_INFO);
    const KeyLinkNode root = m_documents->BuildTree(m_rootPath, m_rootPassword);
    // A failed read is reported, yet the scene built from the returned node is still shown.
    if (root.readResult != DocumentResult::OK)
        reportFailure(root.readResult);
    showWorld(BuildKeyLinkScene(root, texts));
    m_status->setText(QString::fromStdString(platform::fromStoredText(m_rootPath)));
}

void KeyLinkPage::showWorld(const CValueSet& world)
{
    m_world = world;
    // Pick targets are rebuilt from the same world, so clicks match what the scene shows.
    m_targets = PickTargets(world);
    const CVector3 sky = world.GetSet(WorldTag::BACKGROUND).GetVector(BackgroundTag::SKY_COLOR);
    const QStringList viewpoints = ViewpointNames(world);
    // Fills SCENE_FRAME: %1 is the sky colour, e.g. (0.1, 0.2, 0.5) becomes "Qt.rgba(0.1, 0.2,
    // 0.5, 1)", %2 the first viewpoint camera or null when there is none, and %3 the scene nodes,
    // which refer to icons under m_folder.
    QString scene = QString::fromLatin1(SCENE_FRAME)
                        .arg(QStringLiteral("Qt.rgba(%1, %2, %3, 1)").arg(sky.X()).arg(sky.Y()).arg(sky.Z()),
                             viewpoints.isEmpty() ? QStringLiteral("null") : QStringLiteral("camera_0"),
                             SceneToQml(world, m_folder.path()));
    // A new name each time: the engine keeps what it loaded under a name.
    const QString file = m_folder.filePath(QStringLiteral("scene%1.qml").arg(++m_generation));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(scene.toUtf8()) < 0)
        return;
    out.close();
    m_quick->setSource(QUrl::fromLocalFile(file));
    // The scene file is removed as soon as setSource returns.
    QFile::remove(file);
    // The list is refilled in viewpoint order, so index 0 names camera_0, the camera the frame
    // starts with.
    m_viewpoints->clear();
    m_viewpoints->addItems(viewpoints);
}

// The View3D found by its object name "view"; null before a scene has loaded.
QQuickItem* KeyLinkPage::view() const
{
    QQuickItem* root = m_quick->rootObject();
    return root ? root->findChild<QQuickItem*>(QStringLiteral("view")) : nullptr;
}

// Camera objects are named "camera_<index>" in the order of the combo box; an index without a
// camera leaves the current one. Calls from outside the combo box also move its selection.
void KeyLinkPage::selectViewpoint(int index)
{
    QQuickItem* view3d = view();
    QObject* camera = view3d ? view3d->findChild<QObject*>(QStringLiteral("camera_%1").arg(index)) : nullptr;
    if (camera)
        view3d->setProperty("camera", QVariant::fromValue(camera));
    if (m_viewpoints->currentIndex() != index)
        m_viewpoints->setCurrentIndex(index);
}

// Projects the named node's scene position through View3D.mapFrom3DScene and maps the result into
// the root item's coordinates. Nothing comes back when there is no view, no such node, or the call
// fails.
std::optional<QPointF> KeyLinkPage::screenPosition(const QString& name) const
{
    QQuickItem* view3d = view();
    QObject* node = view3d ? view3d->findChild<QObject*>(name) : nullptr;
    if (!node)
        return std::nullopt;
    QVector3D point;
    if (!QMetaObject::invokeMethod(view3d, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, point),
                                   Q_ARG(QVector3D, node->property("scenePosition").value<QVector3D>())))
        return std::nullopt;
    return view3d->mapToItem(m_quick->rootObject(), QPointF(point.x(), point.y()));
}

// Builds a pick ray: from the camera's scene position towards the scene point that mapTo3DScene
// gives for the click at depth 100. Without a camera or a scene nothing happens, and a ray that
// hits no anchor is ignored.
void KeyLinkPage::pickAt(qreal x, qreal y)
{
    QQuickItem* view3d = view();
    QObject* camera = view3d ? view3d->property("camera").value<QObject*>() : nullptr;
    if (!camera)
        return;
    const QVector3D origin = camera->property("scenePosition").value<QVector3D>();
    QVector3D through;
    if (!QMetaObject::invokeMethod(view3d, "mapTo3DScene", Q_RETURN_ARG(QVector3D, through),
                                   Q_ARG(QVector3D, QVector3D(static_cast<float>(x), static_cast<float>(y), 100))))
        return;
    if (std::optional<std::string> url = PickAnchor(m_targets, origin, through - origin))
        runCommandUrl(QString::fromStdString(*url));
}

// The file is chosen first and its password asked for afterwards; cancelling either, or entering
// an empty password, leaves the current root.
void KeyLinkPage::askForRoot()
{
    const QString chosen
        = FileDialog::instance().getOpenFileName(this, Text(STRING_KEYLINK_CHOOSE_ROOT), QString(), QString());
    if (chosen.isEmpty())
        return;
    const std::string path = platform::toStoredText(chosen.toStdString());
    SecretString password = AskPassword(m_components,
                                        {path,
                                         PasswordPurpose::Existing,
                                         FormatString(GetString(STRING_KEYLINK_PASSWORD_FOR), chosen.toStdString()),
                                         0,
                                         {}});
    if (password.str().empty())
        return;
    setRoot(path, password);
}

// Writes the world last shown, or the starting world when none has been shown yet. A failure is
// reported in a message box and returns false; success shows the written file's path in the status
// line.
bool KeyLinkPage::exportWorld(const std::string& folder)
{
    ErrorOr<void> written = WriteKeyLinkWorld(m_world, folder);
    if (!written) {
        m_ui.messageBox(FormatString(GetString(STRING_KEYLINK_EXPORT_FAILED), written.error().message),
                        platform::MessageButtons::Ok, platform::MessageIcon::Error);
        return false;
    }
    m_status->setText(Format(STRING_KEYLINK_EXPORTED, folder + "/" + KEYLINK_WORLD_FILE));
    return true;
}

// A URL that does not parse as a command is dropped without a message.
void KeyLinkPage::runCommandUrl(const QString& url)
{
    ErrorOr<KeyLinkCommand> command = ParseCommandUrl(url.toStdString());
    if (command)
        runCommand(command.value());
}

// The root file reuses the password it was opened with; any other file asks each time, and an
// empty answer means the user cancelled.
SecretString KeyLinkPage::passwordFor(const std::string& path)
{
    if (path == m_rootPath)
        return m_rootPassword;
    const std::string shown = platform::fromStoredText(path);
    return AskPassword(
        m_components,
        {path, PasswordPurpose::Existing, FormatString(GetString(STRING_KEYLINK_PASSWORD_FOR), shown), 0, {}});
}

// A commandHook that returns true takes the command over completely. Open is passed to
// openInExplorer when one is set, and SetRoot switches the root after a password; both return
// here. Delete must be confirmed first. Add and Edit then go through the dialog, the others
// straight to Change, and the view is rebuilt afterwards even when the change failed.
void KeyLinkPage::runCommand(const KeyLinkCommand& command)
{
    if (commandHook && commandHook(command))
        return;
    switch (command.action) {
    case KeyLinkAction::Open:
        if (openInExplorer)
            openInExplorer(command.file);
        return;
    case KeyLinkAction::SetRoot: {
        SecretString password = passwordFor(command.file);
        if (!password.str().empty())
            setRoot(command.file, password);
        return;
    }
    case KeyLinkAction::Delete:
        if (m_ui.messageBox(
                FormatString(GetString(STRING_KEYLINK_DELETE_QUESTION), platform::fromStoredText(command.file)),
                platform::MessageButtons::YesNo, platform::MessageIcon::Question)
            != platform::ANSWER_YES)
            return;
        break;
    case KeyLinkAction::Add:
    case KeyLinkAction::Edit:
    case KeyLinkAction::UpdateFingerprint:
        break;
    }
    SecretString password = passwordFor(command.file);
    if (password.str().empty())
        return;
    if (command.action == KeyLinkAction::Add || command.action == KeyLinkAction::Edit) {
        // A cancelled dialog or a failed read returns without a rebuild.
        if (!editLink(command, password))
            return;
    } else if (int32_t result = m_documents->Change(command, password, {}); result != DocumentResult::OK) {
        reportFailure(result);
    }
    rebuild();
}

// Edit starts from the stored fields, Add from empty ones. A read that opened the file but found
// no KeyLink at the entry is reported as DAMAGED. Returns true after the dialog is accepted, even
// if saving failed, so the caller rebuilds.
bool KeyLinkPage::editLink(const KeyLinkCommand& command, SecretString& password)
{
    KeyLinkDocuments::LinkFields fields;
    if (command.action == KeyLinkAction::Edit) {
        int32_t code = DocumentResult::OK;
        std::optional<KeyLinkDocuments::LinkFields> stored
            = m_documents->ReadLink(command.file, password, command.entry.value_or(0), code);
        if (!stored) {
            reportFailure(code == DocumentResult::OK ? DocumentResult::DAMAGED : code);
            return false;
        }
        fields = std::move(*stored);
    }
    LinkDialog dialog(this, fields);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (int32_t result = m_documents->Change(command, password, dialog.fields()); result != DocumentResult::OK)
        reportFailure(result);
    return true;
}

// The document result code appears as a decimal number in the localised message.
void KeyLinkPage::reportFailure(int32_t code)
{
    m_ui.messageBox(FormatString(GetString(STRING_KEYLINK_FAILED), std::to_string(code)), platform::MessageButtons::Ok,
                    platform::MessageIcon::Error);
}

} // namespace devadire::desktop
