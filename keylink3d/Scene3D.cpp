/*
 * Builds and edits the tagged value-set records of a 3D scene: worlds, objects, transformations,
 * appearances and cameras. Each list-valued element is an array inside its owner record, and every
 * add function in this file goes through AppendTo, which creates the array on first use.
 * CScene3DObject wraps an object record. The New* builders start from InitObject's defaults;
 * NewShape then fills in per-primitive sizes, and the shape helpers overwrite those sizes and add
 * a translation. NewArrow combines two shapes in a group whose own transformations place and turn
 * it.
 */
#include "keylink3d/Scene3D.h"

#include <cmath>

namespace devadire {

namespace {

// Appends element to the array stored under arrayTag in record. When the tag is missing or holds a
// non-array value, it is replaced by an empty array and looked up again, because the first pointer
// is null or points at the old value; for example, AddChild on a plain object, which has no
// children list, creates one here.
void AppendTo(CValueSet& record, ValueTag arrayTag, const CValueSet& element)
{
    CTypedValue* list = record.Find(arrayTag);
    if (!list || list->Type() != ValueType::Array) {
        record.Set(arrayTag, CTypedValue::Array());
        list = record.Find(arrayTag);
    }
    // The append is made through ViewOf on the stored value, so it lands in record itself rather
    // than in a separate set.
    CValueSet::ViewOf(*list).Append(element);
}

} // namespace

CScene3DObject::CScene3DObject()
{
    // The default constructor names the object "Object", unlike InitObject's own fallback
    // "Object3D" for an empty name.
    InitObject("Object", ObjectKind::Plain);
}

CScene3DObject::CScene3DObject(const std::string& name, ObjectKind kind)
{
    InitObject(name, kind);
}

// Takes the value as it is, without InitObject, so a record read from a world keeps its own fields
// and no defaults are added.
CScene3DObject::CScene3DObject(const CTypedValue& value)
    : CValueSet(value)
{ }

void CScene3DObject::InitObject(const std::string& name, ObjectKind kind)
{
    // Removing every element first makes InitObject a full reset: calling it on a filled object
    // drops its transformations, children, sizes and anchor before the defaults are written.
    RemoveAt(0, Count());
    SetByte(ObjectTag::KIND, static_cast<uint8_t>(kind));
    SetText(ObjectTag::NAME, name.empty() ? "Object3D" : name);
    Set(ObjectTag::TRANSFORMATIONS, CTypedValue::Array());
    SetText(ObjectTag::APPEARANCE, DEFAULT_APPEARANCE);
    // Only groups get a children list and only shapes a primitive slot; a plain object has
    // neither.
    if (kind == ObjectKind::Group)
        Set(ObjectTag::CHILDREN, CTypedValue::Array());
    if (kind == ObjectKind::Shape)
        SetShort(ObjectTag::PRIMITIVE, 0);
}

void CScene3DObject::SetTranslation(const CVector3& offset)
{
    // Looks for an existing translation so that repeated calls move the object instead of stacking
    // offsets; elements that are not arrays are skipped.
    CTypedValue* list = Find(ObjectTag::TRANSFORMATIONS);
    if (list && list->Type() == ValueType::Array) {
        CValueSet transformations = CValueSet::ViewOf(*list);
        for (size_t i = 0; i < transformations.Count(); ++i) {
            CTypedValue& element = transformations.At(i);
            if (element.Type() != ValueType::Array)
                continue;
            CValueSet transformation = CValueSet::ViewOf(element);
            if (transformation.GetByte(TransformationTag::KIND)
                == static_cast<uint8_t>(TransformationKind::Translation)) {
                transformation.SetVector(TransformationTag::VECTOR, offset);
                return;
            }
        }
    }
    // Reached when the list is missing, not an array, or holds no translation; the new translation
    // goes after any rotation or scale already there, so [rotation] becomes [rotation,
    // translation].
    AddTransformation(NewTranslation(offset));
}

void CScene3DObject::AddTransformation(const CValueSet& transformation)
{
    AppendTo(*this, ObjectTag::TRANSFORMATIONS, transformation);
}

void CScene3DObject::AddChild(const CValueSet& child)
{
    AppendTo(*this, ObjectTag::CHILDREN, child);
}

void CScene3DObject::SetAppearanceName(const std::string& name, bool recursive)
{
    // The object's own name is set in every case; children are visited only when recursive is set
    // and the object is a group.
    SetText(ObjectTag::APPEARANCE, name);
    if (!recursive || Kind() != ObjectKind::Group)
        return;
    CTypedValue* list = Find(ObjectTag::CHILDREN);
    if (!list || list->Type() != ValueType::Array)
        return;
    CValueSet children = CValueSet::ViewOf(*list);
    for (size_t i = 0; i < children.Count(); ++i) {
        CTypedValue& element = children.At(i);
        if (element.Type() != ValueType::Array)
            continue;
        // The constructor takes a deep copy, so the child is edited as a separate object and then
        // written back into the element, whose tag is set again from the copy.
        CScene3DObject child(element);
        // Recursion passes true, so nested groups are reached at any depth; a child that is not a
        // group stops after taking the name.
        child.SetAppearanceName(name, true);
        element = child;
        element.SetTag(child.Tag());
    }
}

std::string CScene3DObject::GetAppearanceName() const
{
    return GetText(ObjectTag::APPEARANCE, DEFAULT_APPEARANCE);
}

void CScene3DObject::SetAnchor(const std::string& description, const std::string& url, const std::string& parameter)
{
    SetText(ObjectTag::ANCHOR_DESCRIPTION, description);
    SetText(ObjectTag::ANCHOR_URL, url);
    // An empty parameter removes any parameter set by an earlier call, so the writer then emits no
    // parameter field.
    if (parameter.empty())
        Remove(ObjectTag::ANCHOR_PARAMETER);
    else
        SetText(ObjectTag::ANCHOR_PARAMETER, parameter);
}

CValueSet NewWorld()
{
    CValueSet world;
    // The background is stored as an empty array, which the writer requires before it emits a
    // Background node; an empty one gives a node with no fields.
    world.Set(WorldTag::OBJECTS, CTypedValue::Array());
    world.Set(WorldTag::APPEARANCES, CTypedValue::Array());
    world.Set(WorldTag::CAMERAS, CTypedValue::Array());
    world.Set(WorldTag::BACKGROUND, CTypedValue::Array());
    return world;
}

void AddObject(CValueSet& world, const CValueSet& object)
{
    AppendTo(world, WorldTag::OBJECTS, object);
}

void AddAppearance(CValueSet& world, const CValueSet& appearance)
{
    AppendTo(world, WorldTag::APPEARANCES, appearance);
}

void AddCamera(CValueSet& world, const CValueSet& camera)
{
    AppendTo(world, WorldTag::CAMERAS, camera);
}

CScene3DObject NewGroup(const std::string& name)
{
    return CScene3DObject(name, ObjectKind::Group);
}

CScene3DObject NewShape(const std::string& name, Primitive primitive)
{
    CScene3DObject shape(name, ObjectKind::Shape);
    // Overwrites the primitive 0 that InitObject wrote; the switch then adds default sizes for the
    // five known primitives, and any other value gets only the primitive number.
    shape.SetShort(ObjectTag::PRIMITIVE, static_cast<uint16_t>(primitive));
    switch (primitive) {
    case Primitive::Box:
        shape.SetVector(ObjectTag::BOX_SIZE, CVector3(10, 10, 10));
        break;
    case Primitive::Sphere:
        shape.SetDouble(ObjectTag::RADIUS, 10);
        break;
    case Primitive::Cylinder:
        shape.SetDouble(ObjectTag::RADIUS, 10);
        shape.SetDouble(ObjectTag::HEIGHT, 20);
        break;
    case Primitive::Cone:
        shape.SetDouble(ObjectTag::RADIUS, 10);
        shape.SetDouble(ObjectTag::HEIGHT, 20);
        shape.SetByte(ObjectTag::CONE_BOTTOM, 1);
        break;
    case Primitive::Text:
        shape.SetText(ObjectTag::TEXT_STRING, "");
        shape.SetDouble(ObjectTag::TEXT_SIZE, 10);
        break;
    }
    return shape;
}

CScene3DObject NewBox(const std::string& name, const CVector3& position, const CVector3& size)
{
    CScene3DObject box = NewShape(name, Primitive::Box);
    // The new shape's transformation list is empty, so SetTranslation appends its first
    // translation; the default size from NewShape is then replaced by the given one.
    box.SetTranslation(position);
    box.SetVector(ObjectTag::BOX_SIZE, size);
    return box;
}

CScene3DObject NewSphere(const std::string& name, const CVector3& position, double radius)
{
    CScene3DObject sphere = NewShape(name, Primitive::Sphere);
    sphere.SetTranslation(position);
    sphere.SetDouble(ObjectTag::RADIUS, radius);
    return sphere;
}

CScene3DObject NewCylinder(const std::string& name, const CVector3& position, double radius, double height)
{
    CScene3DObject cylinder = NewShape(name, Primitive::Cylinder);
    cylinder.SetTranslation(position);
    cylinder.SetDouble(ObjectTag::RADIUS, radius);
    cylinder.SetDouble(ObjectTag::HEIGHT, height);
    return cylinder;
}

CScene3DObject NewCone(const std::string& name, const CVector3& position, double bottomRadius, double height,
                       bool bottom)
{
    CScene3DObject cone = NewShape(name, Primitive::Cone);
    cone.SetTranslation(position);
    cone.SetDouble(ObjectTag::RADIUS, bottomRadius);
    cone.SetDouble(ObjectTag::HEIGHT, height);
    // The writer prints TRUE for any nonzero byte, so only 1 and 0 are stored here.
    cone.SetByte(ObjectTag::CONE_BOTTOM, bottom ? 1 : 0);
    return cone;
}

CScene3DObject NewText(const std::string& name, const CVector3& position, const std::string& text, double size)
{
    CScene3DObject shape = NewShape(name, Primitive::Text);
    shape.SetTranslation(position);
    shape.SetText(ObjectTag::TEXT_STRING, text);
    shape.SetDouble(ObjectTag::TEXT_SIZE, size);
    return shape;
}

CValueSet NewTranslation(const CVector3& offset)
{
    CValueSet translation;
    translation.SetByte(TransformationTag::KIND, static_cast<uint8_t>(TransformationKind::Translation));
    translation.SetVector(TransformationTag::VECTOR, offset);
    return translation;
}

CValueSet NewRotation(const CVector3& axis, double angle)
{
    CValueSet rotation;
    rotation.SetByte(TransformationTag::KIND, static_cast<uint8_t>(TransformationKind::Rotation));
    rotation.SetVector(TransformationTag::VECTOR, axis);
    rotation.SetDouble(TransformationTag::ANGLE, angle);
    return rotation;
}

CValueSet NewScale(const CVector3& factors)
{
    CValueSet scale;
    scale.SetByte(TransformationTag::KIND, static_cast<uint8_t>(TransformationKind::Scale));
    scale.SetVector(TransformationTag::VECTOR, factors);
    return scale;
}

CScene3DObject NewArrow(const std::string& name, const CVector3& from, const CVector3& to, double headLength)
{
    // The arrow is built centred on the origin with a total length equal to the distance, then the
    // group is turned and moved to middle, so the head ends at to.
    const CVector3 direction = to - from;
    const CVector3 middle = from + direction / 2;
    const double length = direction.Length();
    const CVector3 xAxis(1, 0, 0);

    CScene3DObject arrow = NewGroup(name);

    // VRML cylinders run along y, and the quarter turn about x maps +y to -z; translated by
    // headLength/2, the shaft spans z = headLength - length/2 to length/2. For example, length 100
    // and head 20 give height 80 centred at 10, from -30 to 50.
    CScene3DObject shaft = NewShape(name + "_cylinder", Primitive::Cylinder);
    shaft.SetDouble(ObjectTag::RADIUS, 1);
    shaft.SetDouble(ObjectTag::HEIGHT, length - headLength);
    shaft.AddTransformation(NewTranslation(CVector3(0, 0, headLength / 2)));
    shaft.AddTransformation(NewRotation(xAxis, ARROW_QUARTER_TURN));
    arrow.AddChild(shaft);

    CScene3DObject head = NewShape(name + "_cone", Primitive::Cone);
    head.SetDouble(ObjectTag::RADIUS, 5);
    head.SetDouble(ObjectTag::HEIGHT, headLength);
    head.SetByte(ObjectTag::CONE_BOTTOM, 1);
    // The cone's apex also turns to -z; centred at headLength/2 - length/2, it spans -length/2 to
    // headLength - length/2, so with length 100 and head 20 it runs from -50 at the apex to -30,
    // where the shaft starts.
    head.AddTransformation(NewTranslation(CVector3(0, 0, -(length / 2 - headLength / 2))));
    head.AddTransformation(NewRotation(xAxis, ARROW_QUARTER_TURN));
    arrow.AddChild(head);

    // The group's list is empty, so this appends the translation; the rotation added below follows
    // it, and the rotation is applied about the origin before the move to middle.
    arrow.SetTranslation(middle);

    // The arrow is built along z with its head towards -z; turn it onto the direction.
    const CVector3 built(0, 0, -1);
    // With any x or y component, the cross product of built and direction is nonzero and serves as
    // the rotation axis, and the angle comes from their dot product. For example, from (0,0,0) to
    // (100,0,0) gives dot 0, angle acos(0) = pi/2 and axis (0,-100,0), which turns -z onto +x.
    if (direction.X() != 0 || direction.Y() != 0) {
        double cosine = built.Dot(direction) / length;
        // Rounding can push the quotient just outside [-1, 1], where acos has no real result;
        // clamping keeps the angle defined.
        cosine = std::fmax(-1.0, std::fmin(1.0, cosine));
        arrow.AddTransformation(NewRotation(built.Cross(direction), std::acos(cosine)));
    } else if (direction.Z() > 0) {
        arrow.AddTransformation(NewRotation(CVector3(0, 1, 0), ARROW_HALF_TURN));
    }
    return arrow;
}

CValueSet NewAppearance()
{
    CValueSet appearance;
    // The name equals the one InitObject gives every object, so with this appearance in a world,
    // objects never given another appearance are drawn in it.
    appearance.SetText(AppearanceTag::NAME, DEFAULT_APPEARANCE);
    appearance.SetVector(AppearanceTag::DIFFUSE_COLOR, CVector3(0, 0, 1));
    return appearance;
}

CValueSet NewTexturedAppearance(const std::string& name, const std::string& url)
{
    CValueSet appearance;
    appearance.SetText(AppearanceTag::NAME, name);
    appearance.SetText(AppearanceTag::TEXTURE_URL, url);
    appearance.SetVector(AppearanceTag::DIFFUSE_COLOR, CVector3(0.5, 0.5, 0.5));
    return appearance;
}

CValueSet NewCamera(uint8_t kind)
{
    CValueSet camera;
    camera.SetByte(CameraTag::KIND, kind);
    camera.SetText(CameraTag::NAME, "Camera");
    camera.SetVector(CameraTag::POSITION, CVector3(0, 0, 10));
    // Only viewpoints get orientation and field of view; other kinds carry just kind, name and
    // position, and the writer skips them with a comment line.
    if (kind == CAMERA_VIEWPOINT) {
        camera.SetVector(CameraTag::AXIS, CVector3(0, 1, 0));
        camera.SetDouble(CameraTag::ANGLE, 0);
        camera.SetDouble(CameraTag::FIELD_OF_VIEW, DEFAULT_FIELD_OF_VIEW);
    }
    return camera;
}

CValueSet NewCamera(const std::string& name, const CVector3& position, const CVector3& axis, double angle)
{
    // Starts from the viewpoint defaults, so the field of view stays DEFAULT_FIELD_OF_VIEW while
    // name, position and orientation are replaced.
    CValueSet camera = NewCamera(CAMERA_VIEWPOINT);
    camera.SetText(CameraTag::NAME, name);
    camera.SetVector(CameraTag::POSITION, position);
    camera.SetVector(CameraTag::AXIS, axis);
    camera.SetDouble(CameraTag::ANGLE, angle);
    return camera;
}

CVector3 GetCameraPosition(const CValueSet& camera)
{
    return camera.GetVector(CameraTag::POSITION);
}

} // namespace devadire
