/*
 * Checks ray picking in a KeyLink 3D world. A world of anchored and plain shapes is turned into
 * pick targets once, and each case casts a ray from an origin along a direction. It expects the
 * URL of the nearest anchored shape the ray hits, or nothing. The cases cover nearest-first
 * ordering, misses beside a shape, shapes without an anchor, shapes behind the ray's start, and a
 * cylinder placed by a stack of transformations whose position shows the order they are applied
 * in.
 */
#include "desktop/KeyLinkPicking.h"
#include "keylink3d/Scene3D.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace devadire;
using namespace devadire::desktop;

namespace {

// Builds a fresh world and adds the objects in the order given.
CValueSet WorldWith(const std::vector<CScene3DObject>& objects)
{
    CValueSet world = NewWorld();
    for (const CScene3DObject& object : objects)
        AddObject(world, object);
    return world;
}

// Takes the object by value and returns it with the same URL used for both anchor arguments, so a
// case can name the hit by that URL.
CScene3DObject Anchored(CScene3DObject object, const std::string& url)
{
    object.SetAnchor(url, url);
    return object;
}

// A cylinder of radius 1 and height 40, scaled by 2, turned a quarter about z and moved to
// x = 50: as a VRML Transform does it, its axis runs along x from 10 to 90, 2 thick.
CScene3DObject TurnedCylinder()
{
    CScene3DObject group = NewGroup("turned");
    // Listed outermost first: scale, then rotation, then translation act on the points. Moving
    // before turning would put the axis at y = 50 instead, which is the case that expects no hit
    // at (0, 50).
    group.AddTransformation(NewTranslation(CVector3(50, 0, 0)));
    group.AddTransformation(NewRotation(CVector3(0, 0, 1), M_PI / 2));
    group.AddTransformation(NewScale(CVector3(2, 2, 2)));
    group.AddChild(NewCylinder("shaft", CVector3(0, 0, 0), 1, 40));
    group.SetAnchor("shaft", "kl3dcmd://shaft");
    return group;
}

} // namespace

TEST(KeyLinkPicking, RayFindsTheNearestAnchoredShape)
{
    // The targets are built once and shared by every case; the plain sphere at x = 200 has no
    // anchor and must never be reported.
    const std::vector<PickTarget> targets = PickTargets(WorldWith({
        Anchored(NewSphere("far", CVector3(0, 0, -100), 10), "kl3dcmd://far"),
        Anchored(NewSphere("near", CVector3(0, 0, 0), 10), "kl3dcmd://near"),
        NewSphere("plain", CVector3(200, 0, 0), 10),
        TurnedCylinder(),
    }));
    struct Case
    {
        const char* name;
        QVector3D origin;
        QVector3D direction;
        const char* expected; // nullptr: nothing hit
    };
    // Sphere cases, traced: (3, 2) lies sqrt(13) from the near sphere's axis, inside radius 10; x
    // = -11 is just outside it. From z = -300 going +z the far sphere's surface at z = -110 comes
    // first. From z = -200 going -z, both spheres lie behind the origin. Cylinder cases: x = 85
    // lies within 10..90 and y = 1.5 within radius 2; x = 95 is past the end, and y = 2.5 is
    // outside the scaled radius. The slanted direction (-1, 0, -1) is not of unit length and
    // passes through the origin, where the near sphere is.
    const Case cases[] = {
        {"off the centre of the near sphere", {3, 2, 100}, {0, 0, -1}, "kl3dcmd://near"},
        {"from behind, the far one is nearer", {0, 0, -300}, {0, 0, 1}, "kl3dcmd://far"},
        {"beside both spheres", {-11, 0, 100}, {0, 0, -1}, nullptr},
        {"a sphere without an anchor", {200, 0, 100}, {0, 0, -1}, nullptr},
        {"behind the ray's origin", {0, 0, -200}, {0, 0, -1}, nullptr},
        {"along the turned cylinder", {85, 1.5f, 100}, {0, 0, -1}, "kl3dcmd://shaft"},
        {"past the cylinder's end", {95, 0, 100}, {0, 0, -1}, nullptr},
        {"beside the scaled cylinder", {50, 2.5f, 100}, {0, 0, -1}, nullptr},
        {"where the cylinder would be if moved before turning", {0, 50, 100}, {0, 0, -1}, nullptr},
        {"a slanted ray", {100, 0, 100}, {-1, 0, -1}, "kl3dcmd://near"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> hit = PickAnchor(targets, c.origin, c.direction);
        // The message after EXPECT_FALSE is streamed only when the check fails, which is when hit
        // holds a value, so *hit is read only then.
        if (c.expected)
            EXPECT_EQ(hit.value_or("nothing"), c.expected) << c.name;
        else
            EXPECT_FALSE(hit) << c.name << ": " << *hit;
    }
}
