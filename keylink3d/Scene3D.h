#pragma once

#include "values/CValueSet.h"
#include "values/CVector3.h"

#include <cstdint>
#include <string>

namespace devadire {

// The scene of the KeyLink 3D view, held in value sets addressed by fixed tags: a world with its
// objects, appearances, cameras and background. Builders create records with the defaults below
// and fill them; the VRML writer (keylink3d/VrmlWriter.h) and the desktop view only read them.
//
// All numbers are doubles, points, axes, sizes and colours are CVector3, angles are radians.

// World record.
namespace WorldTag {
inline constexpr ValueTag OBJECTS = 100; // array of objects
inline constexpr ValueTag APPEARANCES = 200; // array of appearances
inline constexpr ValueTag CAMERAS = 300; // array of cameras
inline constexpr ValueTag BACKGROUND = 1000; // value set (BackgroundTag)
inline constexpr ValueTag TITLE = 50; // text
inline constexpr ValueTag INFO = 51; // text
} // namespace WorldTag

// Background record (the world's tag 1000); every element is optional.
namespace BackgroundTag {
inline constexpr ValueTag GROUND_COLOR = 100; // vector
inline constexpr ValueTag SKY_COLOR = 200; // vector
inline constexpr ValueTag TOP_URL = 1000; // texts: the six panorama images
inline constexpr ValueTag BOTTOM_URL = 1001;
inline constexpr ValueTag RIGHT_URL = 1002;
inline constexpr ValueTag LEFT_URL = 1003;
inline constexpr ValueTag FRONT_URL = 1004;
inline constexpr ValueTag BACK_URL = 1005;
} // namespace BackgroundTag

// Object record.
namespace ObjectTag {
inline constexpr ValueTag KIND = 0; // byte, ObjectKind
inline constexpr ValueTag NAME = 50; // text
// array; a translation, a rotation and a scale combine as a VRML Transform does: the shape is
// scaled first, then rotated, then translated
inline constexpr ValueTag TRANSFORMATIONS = 60;
inline constexpr ValueTag APPEARANCE = 70; // text: the name of the appearance to use
inline constexpr ValueTag CHILDREN = 101; // array of objects (groups only)
inline constexpr ValueTag PRIMITIVE = 100; // short, Primitive (shapes only)
inline constexpr ValueTag BOX_SIZE = 1000; // vector
inline constexpr ValueTag RADIUS = 1100; // double: sphere and cylinder radius, cone bottom radius
inline constexpr ValueTag HEIGHT = 1105; // double: cylinder and cone height
inline constexpr ValueTag CONE_BOTTOM = 1201; // byte: 1 when the cone's bottom disc is drawn
inline constexpr ValueTag TEXT_STRING = 1300; // text: what a text shape shows
inline constexpr ValueTag TEXT_SIZE = 1301; // double: height of a text shape's letters
inline constexpr ValueTag ANCHOR_DESCRIPTION = 5000; // text
inline constexpr ValueTag ANCHOR_URL = 5001; // text
inline constexpr ValueTag ANCHOR_PARAMETER = 5002; // text
} // namespace ObjectTag

enum class ObjectKind : uint8_t { Plain = 0, Group = 1, Shape = 3 };

enum class Primitive : uint16_t { Box = 1, Sphere = 2, Cylinder = 3, Cone = 4, Text = 5 };

// Transformation record.
namespace TransformationTag {
inline constexpr ValueTag KIND = 0; // byte, TransformationKind
inline constexpr ValueTag VECTOR = 20; // vector: offset, axis or scale factors
inline constexpr ValueTag ANGLE = 30; // double (rotations only)
} // namespace TransformationTag

enum class TransformationKind : uint8_t { Translation = 1, Rotation = 2, Scale = 3 };

// Appearance record; every element but the name is optional.
namespace AppearanceTag {
inline constexpr ValueTag NAME = 0; // text
inline constexpr ValueTag DIFFUSE_COLOR = 10; // vector, each component 0..1
inline constexpr ValueTag EMISSION_COLOR = 20; // vector
inline constexpr ValueTag SPECULAR_COLOR = 30; // vector
inline constexpr ValueTag AMBIENT_INTENSITY = 100; // double
inline constexpr ValueTag TRANSPARENCY = 140; // double
inline constexpr ValueTag SHININESS = 110; // double
inline constexpr ValueTag TEXTURE_URL = 1000; // text
} // namespace AppearanceTag

// Camera record.
namespace CameraTag {
inline constexpr ValueTag KIND = 0; // byte; 0 is a viewpoint
inline constexpr ValueTag NAME = 1; // text
inline constexpr ValueTag POSITION = 100; // vector
inline constexpr ValueTag AXIS = 101; // vector: orientation axis
inline constexpr ValueTag ANGLE = 102; // double: orientation angle
inline constexpr ValueTag FIELD_OF_VIEW = 103; // double
} // namespace CameraTag

inline constexpr uint8_t CAMERA_VIEWPOINT = 0;
inline constexpr double DEFAULT_FIELD_OF_VIEW = 0.6024;
inline constexpr const char* DEFAULT_APPEARANCE = "Default";

// The two angles the arrow is built with, kept as written rather than at full precision so that
// stored worlds stay byte-identical.
inline constexpr double ARROW_QUARTER_TURN = -1.570796325;
inline constexpr double ARROW_HALF_TURN = 3.14159265;

// An object of the scene: plain, group (with children) or primitive shape.
class CScene3DObject : public CValueSet
{
public:
    // A plain object named "Object".
    CScene3DObject();
    // InitObject(name, kind).
    CScene3DObject(const std::string& name, ObjectKind kind);
    // A deep copy of any typed value, taken as it is (an object read from a world).
    explicit CScene3DObject(const CTypedValue& value);

    // Clears the set and writes the kind, the name ("Object3D" for the empty text), an empty
    // transformation list and the appearance "Default"; a group also gets an empty children list,
    // a shape the primitive kind 0 until NewShape sets it.
    void InitObject(const std::string& name, ObjectKind kind);

    ObjectKind Kind() const { return static_cast<ObjectKind>(GetByte(ObjectTag::KIND)); }
    std::string Name() const { return GetText(ObjectTag::NAME); }
    // 0 for objects that are not shapes.
    uint16_t PrimitiveKind() const { return GetShort(ObjectTag::PRIMITIVE); }

    // The first translation gets `offset`; without one a translation is appended.
    void SetTranslation(const CVector3& offset);
    void AddTransformation(const CValueSet& transformation);
    // Appends a copy of `child` (groups only; the children list is created when missing).
    void AddChild(const CValueSet& child);
    // Sets the appearance name, and with `recursive` that of every child of a group, all the way
    // down.
    void SetAppearanceName(const std::string& name, bool recursive);
    // The appearance name, "Default" when none is set.
    std::string GetAppearanceName() const;
    // The anchor that a click on the object follows; the parameter is left out when empty.
    void SetAnchor(const std::string& description, const std::string& url, const std::string& parameter = {});
};

// A new world: empty objects, appearances and cameras, and an empty background set.
CValueSet NewWorld();
void AddObject(CValueSet& world, const CValueSet& object);
void AddAppearance(CValueSet& world, const CValueSet& appearance);
void AddCamera(CValueSet& world, const CValueSet& camera);

CScene3DObject NewGroup(const std::string& name);
// A shape with the primitive's default sizes: box (10, 10, 10); sphere radius 10; cylinder
// radius 10 and height 20; cone bottom radius 10, height 20 and its bottom drawn; text empty
// with letters 10 high.
CScene3DObject NewShape(const std::string& name, Primitive primitive);
CScene3DObject NewBox(const std::string& name, const CVector3& position, const CVector3& size);
CScene3DObject NewSphere(const std::string& name, const CVector3& position, double radius);
CScene3DObject NewCylinder(const std::string& name, const CVector3& position, double radius, double height);
CScene3DObject NewCone(const std::string& name, const CVector3& position, double bottomRadius, double height,
                       bool bottom);
// A line of text centred on `position`, letters `size` high, facing +z.
CScene3DObject NewText(const std::string& name, const CVector3& position, const std::string& text, double size);

CValueSet NewTranslation(const CVector3& offset);
CValueSet NewRotation(const CVector3& axis, double angle);
CValueSet NewScale(const CVector3& factors);

// An arrow from `from` to `to`, a group named `name` holding the shaft (a cylinder of radius 1)
// and the head (a cone of bottom radius 5 and length `headLength`) that ends at `to`.
CScene3DObject NewArrow(const std::string& name, const CVector3& from, const CVector3& to, double headLength);

// The default appearance "Default": diffuse colour (0, 0, 1).
CValueSet NewAppearance();
// An appearance named `name` showing the image at `url`, diffuse colour (0.5, 0.5, 0.5).
CValueSet NewTexturedAppearance(const std::string& name, const std::string& url);

// A camera of `kind` with the defaults: named "Camera" at (0, 0, 10); a viewpoint also gets the
// orientation (0, 1, 0) by 0 and the field of view 0.6024.
CValueSet NewCamera(uint8_t kind = CAMERA_VIEWPOINT);
// A viewpoint named `name` at `position`, turned by `angle` about `axis`.
CValueSet NewCamera(const std::string& name, const CVector3& position, const CVector3& axis, double angle);
CVector3 GetCameraPosition(const CValueSet& camera);

} // namespace devadire
