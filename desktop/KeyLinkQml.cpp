/*
 * Writes a world as QML text for Qt Quick 3D: a Node per scene object carrying its transform, a
 * Model or a scaled Text for shapes, then one PerspectiveCamera per viewpoint. Builder indexes the
 * world's appearances by name when constructed, Object recurses through the tree appending
 * indented lines to one string, and Shape, Label and Material turn primitive and appearance values
 * into QML properties. SceneToQml drives Builder over the top-level objects; ViewpointNames lists
 * viewpoints filtered the same way as the cameras numbered camera_0, camera_1 and so on, so an
 * index into one matches the other.
 */
#include "desktop/KeyLinkQml.h"

#include "keylink3d/Scene3D.h"

#include <QDir>
#include <QQuaternion>
#include <QUrl>
#include <QVector3D>
#include <cmath>
#include <map>

namespace devadire::desktop {

namespace {

// Qt Quick 3D's built-in meshes are 100 units across.
constexpr double BUILT_IN_SIZE = 100;
// Text is drawn this many times larger and scaled down again, so that small letters stay sharp.
constexpr double TEXT_OVERSAMPLING = 10;

// Ten significant digits in 'g' form: 0.5 is written "0.5" and very small or large values switch
// to exponent form.
QString Number(double value)
{
    return QString::number(value, 'g', 10);
}

QString Vector(const CVector3& vector)
{
    return QStringLiteral("Qt.vector3d(%1, %2, %3)").arg(Number(vector.X()), Number(vector.Y()), Number(vector.Z()));
}

QString Colour(const CVector3& colour)
{
    return QStringLiteral("Qt.rgba(%1, %2, %3, 1)").arg(Number(colour.X()), Number(colour.Y()), Number(colour.Z()));
}

// Backslashes are escaped first so the backslashes added for quotes and line breaks are not
// doubled again; the result is a double-quoted QML string literal.
QString Quoted(const std::string& text)
{
    QString quoted = QString::fromStdString(text);
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    quoted.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    quoted.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The angle arrives in radians and is turned into degrees for the quaternion, which QML takes as
// scalar, x, y, z.
QString Rotation(const CVector3& axis, double angle)
{
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(
        QVector3D(static_cast<float>(axis.X()), static_cast<float>(axis.Y()), static_cast<float>(axis.Z())),
        static_cast<float>(angle * 180.0 / M_PI));
    return QStringLiteral("Qt.quaternion(%1, %2, %3, %4)")
        .arg(Number(turn.scalar()), Number(turn.x()), Number(turn.y()), Number(turn.z()));
}

class Builder
{
public:
    // emplace does not replace an existing key, so when two appearances share a name the first one
    // is kept.
    Builder(const CValueSet& world, const QString& iconFolder)
        : m_iconFolder(iconFolder)
    {
        CValueSet appearances = world.GetSet(WorldTag::APPEARANCES);
        for (size_t i = 0; i < appearances.Count(); ++i) {
            CValueSet appearance(appearances.At(i));
            m_appearances.emplace(appearance.GetText(AppearanceTag::NAME), appearance);
        }
    }

    void Object(const CScene3DObject& object, int indent)
    {
        // Four spaces per level; each child is written one level deeper inside its parent's Node.
        const QString pad(indent * 4, QLatin1Char(' '));
        Line(pad, QStringLiteral("Node {"));
        const QString inner = pad + QStringLiteral("    ");
        Line(inner, QStringLiteral("objectName: ") + Quoted(object.Name()));
        // One Transform in the written world: the last value of each kind counts there too.
        CValueSet transformations = object.GetSet(ObjectTag::TRANSFORMATIONS);
        // Each entry writes one property line: translation to position, rotation to a quaternion,
        // scale to scale; other kinds write nothing.
        for (size_t i = 0; i < transformations.Count(); ++i) {
            CValueSet transformation(transformations.At(i));
            const CVector3 vector = transformation.GetVector(TransformationTag::VECTOR);
            switch (static_cast<TransformationKind>(transformation.GetByte(TransformationTag::KIND))) {
            case TransformationKind::Translation:
                Line(inner, QStringLiteral("position: ") + Vector(vector));
                break;
            case TransformationKind::Rotation:
                Line(inner,
                     QStringLiteral("rotation: ")
                         + Rotation(vector, transformation.GetDouble(TransformationTag::ANGLE)));
                break;
            case TransformationKind::Scale:
                Line(inner, QStringLiteral("scale: ") + Vector(vector));
                break;
            }
        }
        // Only Shape objects get geometry; other kinds stay plain grouping Nodes.
        if (object.Kind() == ObjectKind::Shape)
            Shape(object, inner);
        CValueSet children = object.GetSet(ObjectTag::CHILDREN);
        for (size_t i = 0; i < children.Count(); ++i)
            Object(CScene3DObject(children.At(i)), indent + 1);
        Line(pad, QStringLiteral("}"));
    }

    QString Text() const { return m_text; }

private:
    void Line(const QString& pad, const QString& line) { m_text += pad + line + QLatin1Char('\n'); }

    void Shape(const CScene3DObject& object, const QString& pad)
    {
        const CValueSet appearance = Appearance(object.GetAppearanceName());
        const auto primitive = static_cast<Primitive>(object.PrimitiveKind());
        if (primitive == Primitive::Text) {
            Label(object, appearance, pad);
            return;
        }
        QString mesh;
        CVector3 scale;
        // The built-in meshes are 100 across, so a radius of 5 (diameter 10) gives scale 0.1 and a
        // height of 20 gives 0.2.
        const double radius = object.GetDouble(ObjectTag::RADIUS) * 2 / BUILT_IN_SIZE;
        const double height = object.GetDouble(ObjectTag::HEIGHT) / BUILT_IN_SIZE;
        switch (primitive) {
        case Primitive::Box:
            mesh = QStringLiteral("#Cube");
            // Each box side is divided by 100: size (200, 100, 50) gives scale (2, 1, 0.5).
            scale = object.GetVector(ObjectTag::BOX_SIZE) * (1 / BUILT_IN_SIZE);
            break;
        case Primitive::Sphere:
            mesh = QStringLiteral("#Sphere");
            scale = CVector3(radius, radius, radius);
            break;
        case Primitive::Cylinder:
            mesh = QStringLiteral("#Cylinder");
            scale = CVector3(radius, height, radius);
            break;
        case Primitive::Cone:
            mesh = QStringLiteral("#Cone");
            scale = CVector3(radius, height, radius);
            break;
        // Primitives without a mesh write no Model at all.
        default:
            return;
        }
        Line(pad, QStringLiteral("Model {"));
        const QString inner = pad + QStringLiteral("    ");
        Line(inner, QStringLiteral("objectName: ") + Quoted(object.Name() + "_model"));
        Line(inner, QStringLiteral("source: \"%1\"").arg(mesh));
        Line(inner, QStringLiteral("scale: ") + Vector(scale));
        // The built-in cone stands on its base; a VRML cone is centred on its axis.
        if (primitive == Primitive::Cone)
            Line(inner, QStringLiteral("position: Qt.vector3d(0, %1, 0)").arg(Number(-height * BUILT_IN_SIZE / 2)));
        Line(inner, QStringLiteral("materials: ") + Material(appearance));
        Line(pad, QStringLiteral("}"));
    }

    void Label(const CScene3DObject& object, const CValueSet& appearance, const QString& pad)
    {
        const double size = object.GetDouble(ObjectTag::TEXT_SIZE);
        // Text colour is the emission colour when present, otherwise the diffuse colour, otherwise
        // white.
        CVector3 colour = appearance.GetVector(AppearanceTag::DIFFUSE_COLOR, CVector3(1, 1, 1));
        if (appearance.Has(AppearanceTag::EMISSION_COLOR))
            colour = appearance.GetVector(AppearanceTag::EMISSION_COLOR);
        const QString factor = Number(1 / TEXT_OVERSAMPLING);
        Line(pad, QStringLiteral("Node {"));
        const QString inner = pad + QStringLiteral("    ");
        // With a text size of 0.5 the font is 5 pixels and the Node scales it by 0.1; the pixel
        // size never drops below 1.
        Line(inner, QStringLiteral("scale: Qt.vector3d(%1, %1, %1)").arg(factor));
        Line(inner, QStringLiteral("Text {"));
        const QString body = inner + QStringLiteral("    ");
        Line(body, QStringLiteral("objectName: ") + Quoted(object.Name() + "_text"));
        Line(body, QStringLiteral("text: ") + Quoted(object.GetText(ObjectTag::TEXT_STRING)));
        Line(body, QStringLiteral("font.pixelSize: ") + Number(std::max(1.0, size * TEXT_OVERSAMPLING)));
        Line(body, QStringLiteral("color: ") + Colour(colour));
        // Shifting by half the width and height centres the text on the node's origin.
        Line(body, QStringLiteral("x: -width / 2"));
        Line(body, QStringLiteral("y: -height / 2"));
        Line(inner, QStringLiteral("}"));
        Line(pad, QStringLiteral("}"));
    }

    // An appearance name not found in the world falls back to NewAppearance().
    CValueSet Appearance(const std::string& name) const
    {
        auto found = m_appearances.find(name);
        return found == m_appearances.end() ? NewAppearance() : found->second;
    }

    QString Material(const CValueSet& appearance) const
    {
        QString material = QStringLiteral("DefaultMaterial {\n");
        const std::string texture = appearance.GetText(AppearanceTag::TEXTURE_URL);
        // A texture replaces the diffuse colour, as in VRML.
        if (!texture.empty()) {
            // The texture name is resolved inside the icon folder and passed to QML as a file URL.
            const QString file = QDir(m_iconFolder).filePath(QString::fromStdString(texture));
            material += QStringLiteral("diffuseColor: \"white\"\ndiffuseMap: Texture { source: %1 }\n")
                            .arg(Quoted(QUrl::fromLocalFile(file).toString().toStdString()));
        } else {
            material += QStringLiteral("diffuseColor: ")
                + Colour(appearance.GetVector(AppearanceTag::DIFFUSE_COLOR, CVector3(0.8, 0.8, 0.8)))
                + QStringLiteral("\n");
        }
        if (appearance.Has(AppearanceTag::EMISSION_COLOR))
            material += QStringLiteral("emissiveFactor: ") + Vector(appearance.GetVector(AppearanceTag::EMISSION_COLOR))
                + QStringLiteral("\n");
        if (appearance.Has(AppearanceTag::SPECULAR_COLOR)) {
            material += QStringLiteral("specularTint: ") + Colour(appearance.GetVector(AppearanceTag::SPECULAR_COLOR))
                + QStringLiteral("\nspecularAmount: 1\n");
            // Roughness is 1 − shininess; the default shininess 0.2 gives 0.8. These lines appear
            // only with a specular colour.
            material += QStringLiteral("specularRoughness: ")
                + Number(1 - appearance.GetDouble(AppearanceTag::SHININESS, 0.2)) + QStringLiteral("\n");
        }
        // Opacity is 1 − transparency: 0.25 becomes 0.75.
        if (appearance.Has(AppearanceTag::TRANSPARENCY))
            material += QStringLiteral("opacity: ") + Number(1 - appearance.GetDouble(AppearanceTag::TRANSPARENCY))
                + QStringLiteral("\n");
        return material + QStringLiteral("}");
    }

    QString m_iconFolder;
    std::map<std::string, CValueSet> m_appearances;
    QString m_text;
};

} // namespace

QString SceneToQml(const CValueSet& world, const QString& iconFolder)
{
    Builder builder(world, iconFolder);
    CValueSet objects = world.GetSet(WorldTag::OBJECTS);
    for (size_t i = 0; i < objects.Count(); ++i)
        builder.Object(CScene3DObject(objects.At(i)), 0);
    QString text = builder.Text();
    CValueSet cameras = world.GetSet(WorldTag::CAMERAS);
    // Only viewpoint cameras are counted, so the ids stay consecutive even when other camera kinds
    // come between them.
    int viewpoint = 0;
    for (size_t i = 0; i < cameras.Count(); ++i) {
        CValueSet camera(cameras.At(i));
        if (camera.GetByte(CameraTag::KIND) != CAMERA_VIEWPOINT)
            continue;
        // Field of view goes from radians to degrees; the clip planes are fixed at 1 and 100000,
        // and a missing axis defaults to Y.
        text += QStringLiteral("PerspectiveCamera { id: camera_%1; objectName: \"camera_%1\"; position: %2; "
                               "rotation: %3; fieldOfView: %4; clipNear: 1; clipFar: 100000 }\n")
                    .arg(QString::number(viewpoint++), Vector(GetCameraPosition(camera)),
                         Rotation(camera.GetVector(CameraTag::AXIS, CVector3(0, 1, 0)),
                                  camera.GetDouble(CameraTag::ANGLE)),
                         Number(camera.GetDouble(CameraTag::FIELD_OF_VIEW, DEFAULT_FIELD_OF_VIEW) * 180 / M_PI));
    }
    return text;
}

// Uses the same viewpoint filter and order as SceneToQml, so names[i] belongs to camera_i.
QStringList ViewpointNames(const CValueSet& world)
{
    QStringList names;
    CValueSet cameras = world.GetSet(WorldTag::CAMERAS);
    for (size_t i = 0; i < cameras.Count(); ++i) {
        CValueSet camera(cameras.At(i));
        if (camera.GetByte(CameraTag::KIND) == CAMERA_VIEWPOINT)
            names << QString::fromStdString(camera.GetText(CameraTag::NAME));
    }
    return names;
}

} // namespace devadire::desktop
