/*
 * Tests the scene records built by Scene3D: the tag layouts of objects and worlds, the defaults of
 * shapes, appearances and cameras, and an arrow made of a cylinder and a cone. TagsOf lists a
 * set's tags in stored order, so layouts are compared exactly, order included. Transformation
 * wraps one entry of an object's transformation list as a set. Children are read back by wrapping
 * entries of CHILDREN in CScene3DObject, which is how the tests see what was stored in the parent.
 */
#include "keylink3d/Scene3D.h"

#include <gtest/gtest.h>

#include <vector>

namespace devadire {
namespace {

// Keeps the stored order, so a comparison checks order as well as which tags are present.
std::vector<ValueTag> TagsOf(const CValueSet& set)
{
    std::vector<ValueTag> tags;
    for (size_t i = 0; i < set.Count(); ++i)
        tags.push_back(set.At(i).Tag());
    return tags;
}

CValueSet Transformation(const CScene3DObject& object, size_t index)
{
    return CValueSet(object.GetSet(ObjectTag::TRANSFORMATIONS).At(index));
}

TEST(Scene3D, ObjectNamesAndRecordLayout)
{
    // A default-constructed object is named "Object", but an empty name given with an explicit
    // kind becomes "Object3D".
    EXPECT_EQ(CScene3DObject().Name(), "Object");
    EXPECT_EQ(CScene3DObject().Kind(), ObjectKind::Plain);
    EXPECT_EQ(CScene3DObject("", ObjectKind::Plain).Name(), "Object3D");

    EXPECT_EQ(TagsOf(CScene3DObject("a", ObjectKind::Plain)), (std::vector<ValueTag>{0, 50, 60, 70}));
    // A group has the plain object's four tags in the same order, plus one more at the end.
    EXPECT_EQ(TagsOf(NewGroup("g")), (std::vector<ValueTag>{0, 50, 60, 70, 101}));
    EXPECT_EQ(CScene3DObject("a", ObjectKind::Plain).GetAppearanceName(), "Default");
    EXPECT_EQ(TagsOf(NewWorld()), (std::vector<ValueTag>{100, 200, 300, 1000}));
    // The world's background is stored as an array value.
    EXPECT_EQ(NewWorld().Find(WorldTag::BACKGROUND)->Type(), ValueType::Array);
}

TEST(Scene3D, ShapeDefaults)
{
    CScene3DObject box = NewShape("b", Primitive::Box);
    EXPECT_EQ(box.GetVector(ObjectTag::BOX_SIZE), CVector3(10, 10, 10));
    CScene3DObject sphere = NewShape("s", Primitive::Sphere);
    EXPECT_EQ(sphere.GetDouble(ObjectTag::RADIUS), 10);
    // A sphere has no height and a cylinder has no cone-bottom flag; only the cone has both height
    // and flag.
    EXPECT_FALSE(sphere.Has(ObjectTag::HEIGHT));
    CScene3DObject cylinder = NewShape("c", Primitive::Cylinder);
    EXPECT_EQ(cylinder.GetDouble(ObjectTag::RADIUS), 10);
    EXPECT_EQ(cylinder.GetDouble(ObjectTag::HEIGHT), 20);
    EXPECT_FALSE(cylinder.Has(ObjectTag::CONE_BOTTOM));
    CScene3DObject cone = NewShape("k", Primitive::Cone);
    EXPECT_EQ(cone.Kind(), ObjectKind::Shape);
    EXPECT_EQ(cone.PrimitiveKind(), 4);
    EXPECT_EQ(cone.GetDouble(ObjectTag::RADIUS), 10);
    EXPECT_EQ(cone.GetDouble(ObjectTag::HEIGHT), 20);
    EXPECT_EQ(cone.GetByte(ObjectTag::CONE_BOTTOM), 1);

    // Passing false as the last argument clears CONE_BOTTOM, and the position becomes the vector
    // of the first transformation.
    CScene3DObject placed = NewCone("p", CVector3(1, 2, 3), 4, 5, false);
    EXPECT_EQ(placed.GetByte(ObjectTag::CONE_BOTTOM), 0);
    EXPECT_EQ(Transformation(placed, 0).GetVector(TransformationTag::VECTOR), CVector3(1, 2, 3));
}

TEST(Scene3D, SetTranslationReplacesTheFirstTranslationOnly)
{
    CScene3DObject object;
    // The rotation comes first. The first SetTranslation appends a translation and the second
    // overwrites it, so the list still holds two entries with the rotation left in place.
    object.AddTransformation(NewRotation(CVector3(0, 1, 0), 1));
    object.SetTranslation(CVector3(1, 1, 1));
    object.SetTranslation(CVector3(2, 3, 4));
    CValueSet list = object.GetSet(ObjectTag::TRANSFORMATIONS);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(Transformation(object, 0).GetByte(TransformationTag::KIND), 2);
    EXPECT_EQ(Transformation(object, 1).GetByte(TransformationTag::KIND), 1);
    EXPECT_EQ(Transformation(object, 1).GetVector(TransformationTag::VECTOR), CVector3(2, 3, 4));
}

TEST(Scene3D, RecursiveAppearanceReachesGrandchildren)
{
    CScene3DObject inner = NewGroup("inner");
    inner.AddChild(NewShape("leaf", Primitive::Box));
    CScene3DObject outer = NewGroup("outer");
    outer.AddChild(inner);
    outer.AddChild(NewShape("side", Primitive::Sphere));

    // A copy, so the non-recursive call below changes only its top level and the sibling child
    // keeps "Default".
    CScene3DObject flat = outer;
    flat.SetAppearanceName("Red", false);
    EXPECT_EQ(CScene3DObject(flat.GetSet(ObjectTag::CHILDREN).At(1)).GetAppearanceName(), "Default");

    // The recursive call reaches the grandchild "leaf" inside "inner" as well as both direct
    // children.
    outer.SetAppearanceName("Red", true);
    CScene3DObject innerCopy(outer.GetSet(ObjectTag::CHILDREN).At(0));
    EXPECT_EQ(innerCopy.GetAppearanceName(), "Red");
    EXPECT_EQ(CScene3DObject(innerCopy.GetSet(ObjectTag::CHILDREN).At(0)).GetAppearanceName(), "Red");
    EXPECT_EQ(CScene3DObject(outer.GetSet(ObjectTag::CHILDREN).At(1)).GetAppearanceName(), "Red");
}

TEST(Scene3D, AppearanceAndCameraDefaults)
{
    CValueSet plain = NewAppearance();
    EXPECT_EQ(plain.GetText(AppearanceTag::NAME), "Default");
    // A plain appearance is blue and has no texture; a textured one is grey and carries the given
    // URL.
    EXPECT_EQ(plain.GetVector(AppearanceTag::DIFFUSE_COLOR), CVector3(0, 0, 1));
    EXPECT_FALSE(plain.Has(AppearanceTag::TEXTURE_URL));
    CValueSet textured = NewTexturedAppearance("Icon", "icon.gif");
    EXPECT_EQ(textured.GetText(AppearanceTag::TEXTURE_URL), "icon.gif");
    EXPECT_EQ(textured.GetVector(AppearanceTag::DIFFUSE_COLOR), CVector3(0.5, 0.5, 0.5));

    CValueSet camera = NewCamera();
    EXPECT_EQ(camera.GetText(CameraTag::NAME), "Camera");
    EXPECT_EQ(GetCameraPosition(camera), CVector3(0, 0, 10));
    EXPECT_EQ(camera.GetVector(CameraTag::AXIS), CVector3(0, 1, 0));
    EXPECT_EQ(camera.GetDouble(CameraTag::FIELD_OF_VIEW), 0.6024);
    // The camera built with an argument of 1 has no axis field.
    EXPECT_FALSE(NewCamera(1).Has(CameraTag::AXIS));
}

// The arrow's parts and the turn that brings its -z head onto the direction.
TEST(Scene3D, ArrowConstruction)
{
    // With length 100 and size 10, the shaft is 90 long with radius 1 and centred at z=5. The head
    // is 10 long with radius 5 and centred at z=-45. Together they span -50 to 50 along -z.
    CScene3DObject arrow = NewArrow("a", CVector3(0, 0, 0), CVector3(0, 0, 100), 10);
    EXPECT_EQ(arrow.Kind(), ObjectKind::Group);
    CValueSet parts = arrow.GetSet(ObjectTag::CHILDREN);
    ASSERT_EQ(parts.Count(), 2u);
    CScene3DObject shaft(parts.At(0));
    CScene3DObject head(parts.At(1));
    EXPECT_EQ(shaft.Name(), "a_cylinder");
    EXPECT_EQ(shaft.GetDouble(ObjectTag::RADIUS), 1);
    EXPECT_EQ(shaft.GetDouble(ObjectTag::HEIGHT), 90);
    EXPECT_EQ(Transformation(shaft, 0).GetVector(TransformationTag::VECTOR), CVector3(0, 0, 5));
    EXPECT_EQ(Transformation(shaft, 1).GetDouble(TransformationTag::ANGLE), -1.570796325);
    EXPECT_EQ(head.Name(), "a_cone");
    EXPECT_EQ(head.GetDouble(ObjectTag::RADIUS), 5);
    EXPECT_EQ(head.GetDouble(ObjectTag::HEIGHT), 10);
    EXPECT_EQ(head.GetByte(ObjectTag::CONE_BOTTOM), 1);
    EXPECT_EQ(Transformation(head, 0).GetVector(TransformationTag::VECTOR), CVector3(0, 0, -45));
    EXPECT_EQ(Transformation(head, 1).GetVector(TransformationTag::VECTOR), CVector3(1, 0, 0));

    struct Case
    {
        CVector3 from, to;
        size_t transformations;
        CVector3 axis;
        double angle;
    };
    // The arrow is built pointing along -z. A +z direction needs a half turn about y, a -z
    // direction needs only the translation, and +x turns by π/2 about cross((0,0,-1),(10,0,0)) =
    // (0,-10,0), which is left unnormalised.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 100}, 2, {0, 1, 0}, 3.14159265}, // along +z: turned half round
        {{0, 0, 100}, {0, 0, 0}, 1, {}, 0}, // along -z: as built
        {{0, 0, 0}, {10, 0, 0}, 2, {0, -10, 0}, 1.5707963267948966}, // about cross((0,0,-1), d)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.Format());
        CScene3DObject turned = NewArrow("t", c.from, c.to, 10);
        CValueSet list = turned.GetSet(ObjectTag::TRANSFORMATIONS);
        ASSERT_EQ(list.Count(), c.transformations);
        // The first transformation is always the midpoint; for example, from (0,0,100) to (0,0,0)
        // it is (0,0,50).
        EXPECT_EQ(Transformation(turned, 0).GetVector(TransformationTag::VECTOR), c.from + (c.to - c.from) / 2);
        if (c.transformations == 2) {
            EXPECT_EQ(Transformation(turned, 1).GetVector(TransformationTag::VECTOR), c.axis);
            // EXPECT_DOUBLE_EQ allows rounding in the computed angle, whereas the shaft's angle
            // above is compared exactly.
            EXPECT_DOUBLE_EQ(Transformation(turned, 1).GetDouble(TransformationTag::ANGLE), c.angle);
        }
    }
}

} // namespace
} // namespace devadire
