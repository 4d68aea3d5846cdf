/*
 * Turns a world record into VRML 2.0 text and writes it to a file. Writer emits everything into
 * one string stream in a fixed order: the header with world info, navigation and background, then
 * the viewpoints, then the appearance definitions, then the objects. The order matters because
 * objects refer to appearances defined earlier under the names appearance_0, appearance_1 and so
 * on. Those numbers are positions in the world's appearance list, which Appearances and
 * AppearanceNumber both read from the same member. FormatVrmlNumber gives every number a
 * locale-independent form, and WriteWorld builds the whole text before handing it to the file
 * writer.
 */
#include "keylink3d/VrmlWriter.h"

#include "keylink3d/Scene3D.h"
#include "platform/AtomicFile.h"

#include <clocale>
#include <cstdio>
#include <locale>
#include <sstream>

namespace devadire {

namespace {

// Every line, including empty ones, ends in CR LF.
constexpr const char* END = "\r\n";

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return quoted + "\"";
}

// A name after DEF: letters, digits and '_' only, never a digit first.
std::string Identifier(const std::string& name)
{
    std::string identifier;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        identifier += allowed ? c : '_';
    }
    // An empty result, or one starting with a digit, gets a leading '_', so "3D view" becomes
    // "_3D_view" and "" becomes "_". Each byte outside the allowed set, including each byte of a
    // multi-byte character, becomes one '_'.
    if (identifier.empty() || (identifier[0] >= '0' && identifier[0] <= '9'))
        identifier.insert(0, "_");
    return identifier;
}

// Holds a reference to the world, so the world must outlive the Writer; each Text call appends
// another full document to m_text, so VrmlText uses a fresh Writer per call.
class Writer
{
public:
    explicit Writer(const CValueSet& world)
        : m_world(world)
        , m_appearances(world.GetSet(WorldTag::APPEARANCES))
    { }

    std::string Text()
    {
        Header();
        Cameras();
        Appearances();
        Objects();
        return m_text.str();
    }

private:
    void Line(const std::string& text) { m_text << text << END; }
    void Field(const std::string& indent, const std::string& name, const std::string& value)
    {
        Line(indent + name + " " + value);
    }
    void Open(const std::string& header)
    {
        Line(header);
        Line("{");
    }

    void Header()
    {
        Line("#VRML V2.0 utf8");
        Line("");
        Line("# DIVOVA Scene3D->VRML Exporter");
        Line("# written by Rodav Eveduru");
        Line("");
        Open("WorldInfo");
        Field("\t", "title", Quoted(m_world.GetText(WorldTag::TITLE)));
        Field("\t", "info", Quoted(m_world.GetText(WorldTag::INFO)));
        Line("}");
        // Type 2 selects "EXAMINE" from the table, with the headlight on.
        Navigation(2, true);
        const CTypedValue* background = m_world.Find(WorldTag::BACKGROUND);
        // The background is written only when the element holds an array, which NewWorld provides;
        // a world without one gets no Background node.
        if (background && background->Type() == ValueType::Array)
            Background(CValueSet(*background));
    }

    void Navigation(int type, bool headlight)
    {
        static const char* const TYPES[] = {"NONE", "EXAMINE", "WALK", "FLY"};
        Open("NavigationInfo");
        // Types 1 to 4 map to the table entries; any other number leaves the type field out.
        if (type >= 1 && type <= 4)
            Field("\t", "type", Quoted(TYPES[type - 1]));
        Field("\t", "headlight", headlight ? "TRUE" : "FALSE");
        Line("}");
    }

    void Background(const CValueSet& background)
    {
        Open("Background");
        // Each background field appears only when its tag is present, so an empty set gives an
        // empty Background node.
        if (background.Has(BackgroundTag::GROUND_COLOR))
            Field("\t", "groundColor", background.GetVector(BackgroundTag::GROUND_COLOR).Format());
        if (background.Has(BackgroundTag::SKY_COLOR))
            Field("\t", "skyColor", background.GetVector(BackgroundTag::SKY_COLOR).Format());
        static const std::pair<ValueTag, const char*> URLS[] = {
            {BackgroundTag::TOP_URL, "topUrl"},     {BackgroundTag::BOTTOM_URL, "bottomUrl"},
            {BackgroundTag::RIGHT_URL, "rightUrl"}, {BackgroundTag::LEFT_URL, "leftUrl"},
            {BackgroundTag::FRONT_URL, "frontUrl"}, {BackgroundTag::BACK_URL, "backUrl"},
        };
        for (const auto& [tag, name] : URLS)
            if (background.Has(tag))
                Field("\t", name, Quoted(background.GetText(tag)));
        Line("}");
    }

    void Cameras()
    {
        CValueSet cameras = m_world.GetSet(WorldTag::CAMERAS);
        if (cameras.Count() == 0) {
            Line("# No Cameras defined");
            return;
        }
        Line("# Cameras");
        for (size_t i = 0; i < cameras.Count(); ++i) {
            CValueSet camera(cameras.At(i));
            std::string name = camera.GetText(CameraTag::NAME);
            if (name.empty())
                name = "Unnamed_Camera";
            // A camera element that is not an array, or whose kind is not a viewpoint, is reported
            // in a comment line under its name and skipped; the remaining cameras are still
            // written.
            if (cameras.At(i).Type() != ValueType::Array || camera.GetByte(CameraTag::KIND) != CAMERA_VIEWPOINT) {
                Line("# Camera " + Quoted(name) + " cannot be exported to VRML");
                continue;
            }
            // The camera name, reduced to an identifier, becomes the DEF name, while the original
            // name is kept as the quoted description.
            Open("DEF " + Identifier(name) + " Viewpoint");
            Field("\t", "position", camera.GetVector(CameraTag::POSITION).Format());
            // The orientation is written as the axis components followed by the angle, on one
            // line.
            Field("\t", "orientation",
                  camera.GetVector(CameraTag::AXIS).Format() + " "
                      + FormatVrmlNumber(camera.GetDouble(CameraTag::ANGLE)));
            Field("\t", "fieldOfView", FormatVrmlNumber(camera.GetDouble(CameraTag::FIELD_OF_VIEW)));
            Field("\t", "description ", Quoted(name));
            Line("}");
        }
    }

    void Appearances()
    {
        Line("# Appearance definitions");
        // With no appearances, the heading line is still written but no Switch follows, and every
        // shape is then written without an appearance.
        if (m_appearances.Count() == 0)
            return;
        // An Appearance may not stand at the top of a world, so the definitions are kept in shapes
        // without geometry under a switch that shows none of them; the objects USE them by name.
        Open("Switch");
        // whichChoice -1 selects no choice, so none of these geometry-less shapes is drawn.
        Line("\twhichChoice -1");
        Line("\tchoice");
        Line("\t[");
        for (size_t i = 0; i < m_appearances.Count(); ++i) {
            CValueSet appearance(m_appearances.At(i));
            Open("Shape");
            // The DEF name uses the list position i rather than the appearance's own name, which
            // need not be a valid identifier; AppearanceNumber maps names back to these positions.
            Line("appearance DEF appearance_" + std::to_string(i) + " Appearance");
            Line("{");
            // The Material node is always written, even when the appearance sets none of its
            // fields.
            Line("\tmaterial Material");
            Line("\t{");
            static const std::pair<ValueTag, const char*> COLORS[] = {
                {AppearanceTag::DIFFUSE_COLOR, "diffuseColor"},
                {AppearanceTag::EMISSION_COLOR, "emissiveColor"},
                {AppearanceTag::SPECULAR_COLOR, "specularColor"},
            };
            // Colour and number fields are written only when their tags are present.
            for (const auto& [tag, name] : COLORS)
                if (appearance.Has(tag))
                    Field("\t\t", name, appearance.GetVector(tag).Format());
            static const std::pair<ValueTag, const char*> NUMBERS[] = {
                {AppearanceTag::AMBIENT_INTENSITY, "ambientIntensity"},
                {AppearanceTag::TRANSPARENCY, "transparency"},
                {AppearanceTag::SHININESS, "shininess"},
            };
            for (const auto& [tag, name] : NUMBERS)
                if (appearance.Has(tag))
                    Field("\t\t", name, FormatVrmlNumber(appearance.GetDouble(tag)));
            Line("\t}");
            if (appearance.Has(AppearanceTag::TEXTURE_URL)) {
                Line("\ttexture ImageTexture");
                Line("\t{");
                Field("\t\t", "url", Quoted(appearance.GetText(AppearanceTag::TEXTURE_URL)));
                Line("\t}");
            }
            Line("}");
            Line("}");
        }
        Line("\t]");
        Line("}");
    }

    // The number of the appearance named `name`, or -1.
    long AppearanceNumber(const std::string& name) const
    {
        for (size_t i = 0; i < m_appearances.Count(); ++i)
            if (CValueSet(m_appearances.At(i)).GetText(AppearanceTag::NAME) == name)
                return static_cast<long>(i);
        return -1;
    }

    void Objects()
    {
        Line("# Objects");
        CValueSet objects = m_world.GetSet(WorldTag::OBJECTS);
        // Top-level objects start at nesting 0.
        for (size_t i = 0; i < objects.Count(); ++i)
            Object(objects.At(i), 0);
    }

    // Objects nest as deep as the scene does, but never without bound: a world read from
    // elsewhere could be built to exhaust the stack.
    static constexpr int MAX_NESTING = 64;

    void Object(const CTypedValue& value, int nesting)
    {
        CScene3DObject object(value);
        std::string name = object.Name();
        if (name.empty())
            name = "unnamed_object";
        // Elements that are not arrays, and objects more than MAX_NESTING levels below the top
        // (nesting 65 or more), produce a comment line instead of nodes, and their children are
        // not visited.
        if (value.Type() != ValueType::Array || nesting > MAX_NESTING) {
            Line("# Object " + Quoted(name) + " could not be exported");
            return;
        }
        const bool isGroup = object.Kind() == ObjectKind::Group;
        const uint16_t primitive = object.PrimitiveKind();
        // A group is written whatever its primitive field holds; anything else must be a shape
        // with primitive 1 to 5, so plain objects and shapes whose primitive is still 0 are
        // reported and skipped.
        if (!isGroup && (object.Kind() != ObjectKind::Shape || primitive < 1 || primitive > 5)) {
            Line("# Object " + Quoted(name) + " is an unknown primitive type");
            return;
        }
        Line("# Object " + Quoted(name));

        CValueSet transformations = object.GetSet(ObjectTag::TRANSFORMATIONS);
        const bool transformed = transformations.Count() > 0;
        const bool anchored = object.Has(ObjectTag::ANCHOR_URL);
        // Each transformation becomes a field of one Transform node; with an anchor as well, the
        // Anchor goes into the Transform's children list, giving Transform { fields children [
        // Anchor { fields children [ ... ] } ] }.
        if (transformed) {
            Line("Transform {");
            for (size_t i = 0; i < transformations.Count(); ++i)
                Transformation(CValueSet(transformations.At(i)));
            if (anchored) {
                Line("children");
                Line("[");
            }
        }
        if (anchored) {
            Line("Anchor ");
            Line("{");
            Field("\t", "description", Quoted(object.GetText(ObjectTag::ANCHOR_DESCRIPTION)));
            Field("\t", "url", Quoted(object.GetText(ObjectTag::ANCHOR_URL)));
            if (object.Has(ObjectTag::ANCHOR_PARAMETER))
                Field("\t", "parameter", Quoted(object.GetText(ObjectTag::ANCHOR_PARAMETER)));
        }
        // A node of its own needs a children list; an object without one stands among its
        // parent's children directly.
        const bool ownList = transformed || anchored;
        if (ownList) {
            Line("children");
            Line("[");
        }
        // A shape writes its geometry here; a group writes nothing of its own, and its children
        // follow one level deeper, inside this object's own list when it has one.
        if (!isGroup)
            Shape(object, static_cast<Primitive>(primitive));
        CValueSet children = object.GetSet(ObjectTag::CHILDREN);
        for (size_t i = 0; i < children.Count(); ++i)
            Object(children.At(i), nesting + 1);
        // The closing lines mirror the openings in reverse: the object's own children list, then
        // the Anchor, then the Transform's children list around the Anchor, then the Transform.
        if (ownList)
            Line("] #End children");
        if (anchored)
            Line("}");
        if (transformed && anchored)
            Line("] #End children");
        if (transformed)
            Line("} #End Transform");
    }

    void Transformation(const CValueSet& transformation)
    {
        const CVector3 vector = transformation.GetVector(TransformationTag::VECTOR);
        // Each kind returns after its field line; a kind byte outside the three kinds leaves the
        // switch and reaches the comment line.
        switch (static_cast<TransformationKind>(transformation.GetByte(TransformationTag::KIND))) {
        case TransformationKind::Translation:
            Line("translation " + vector.Format());
            return;
        case TransformationKind::Rotation:
            Line("rotation " + vector.Format() + " "
                 + FormatVrmlNumber(transformation.GetDouble(TransformationTag::ANGLE)));
            return;
        case TransformationKind::Scale:
            Line("scale " + vector.Format());
            return;
        }
        Line("# unknown transformation");
    }

    void Shape(const CScene3DObject& object, Primitive primitive)
    {
        Open("Shape");
        // The object's appearance name is looked up among the definitions; with no match (-1) the
        // Shape gets no appearance field.
        long appearance = AppearanceNumber(object.GetAppearanceName());
        if (appearance >= 0)
            Line("\t\t\t\tappearance USE appearance_" + std::to_string(appearance));
        // Radius and height are read for every primitive but used only by sphere, cylinder and
        // cone.
        const double radius = object.GetDouble(ObjectTag::RADIUS);
        const double height = object.GetDouble(ObjectTag::HEIGHT);
        switch (primitive) {
        case Primitive::Box:
            Open("geometry Box");
            Field("\t", "size", object.GetVector(ObjectTag::BOX_SIZE).Format());
            break;
        case Primitive::Sphere:
            Open("geometry Sphere");
            Field("\t", "radius", FormatVrmlNumber(radius));
            break;
        case Primitive::Cylinder:
            Open("geometry Cylinder");
            Field("\t", "height", FormatVrmlNumber(height));
            Field("\t", "radius", FormatVrmlNumber(radius));
            break;
        case Primitive::Cone:
            Open("geometry Cone");
            Field("\t", "bottomRadius", FormatVrmlNumber(radius));
            Field("\t", "height", FormatVrmlNumber(height));
            // Any nonzero CONE_BOTTOM byte gives TRUE; the side is always drawn.
            Field("\t", "bottom", object.GetByte(ObjectTag::CONE_BOTTOM) ? "TRUE" : "FALSE");
            Field("\t", "side", "TRUE");
            break;
        case Primitive::Text:
            Open("geometry Text");
            Field("\t", "string", Quoted(object.GetText(ObjectTag::TEXT_STRING)));
            Line("\tfontStyle FontStyle");
            Line("\t{");
            Field("\t\t", "size", FormatVrmlNumber(object.GetDouble(ObjectTag::TEXT_SIZE)));
            // MIDDLE justification centres the text on the origin of its transform, which the
            // object's translation places.
            Field("\t\t", "justify", Quoted("MIDDLE"));
            Line("\t}");
            break;
        }
        // Closes the geometry node, then the Shape.
        Line("}");
        Line("} #End Shape");
    }

    const CValueSet& m_world;
    CValueSet m_appearances;
    std::ostringstream m_text;
};

} // namespace

std::string FormatVrmlNumber(double value)
{
    char text[64];
    // Up to 10 significant digits: ARROW_QUARTER_TURN comes out exactly as -1.570796325, and
    // 0.6024 as "0.6024".
    std::snprintf(text, sizeof text, "%.10g", value);
    std::string number = text;
    // The text goes into a file: the decimal point is '.' in every locale.
    const char point = *std::localeconv()->decimal_point;
    // snprintf uses the C locale's decimal point, for example ',' after setlocale picks such a
    // locale, so each such character is replaced and "1,5" becomes "1.5".
    for (char& c : number)
        if (c == point)
            c = '.';
    // A result with no point, exponent or NaN/infinity letter is a whole number and gets ".0", so
    // 20 becomes "20.0", while "1e+20", "nan" and "inf" stay as they are.
    if (number.find_first_of(".eEnN") == std::string::npos)
        number += ".0";
    return number;
}

std::string VrmlText(const CValueSet& world)
{
    return Writer(world).Text();
}

ErrorOr<void> WriteWorld(const CValueSet& world, const std::string& path)
{
    // The whole text is built before the file is touched; the callback passes all bytes in one
    // write, and writeFileAtomically's result is returned.
    const std::string text = VrmlText(world);
    return platform::writeFileAtomically(path, [&](platform::File& file) { return file.write(text.data(), text.size()); });
}

} // namespace devadire
