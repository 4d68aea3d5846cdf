#pragma once

#include "values/CValueSet.h"

#include <QVector3D>
#include <optional>
#include <string>
#include <vector>

namespace devadire::desktop {

// What a click can hit: the shapes of the world that an anchor covers, each as a capsule (a
// segment with a radius; a point for spheres) in scene coordinates, with the anchor's URL.
struct PickTarget
{
    QVector3D from;
    QVector3D to;
    float radius = 0;
    std::string url;
};

// Transformations are applied as in a VRML Transform: scale, then rotate, then translate, and
// parents' after children's. Boxes count as their enclosing sphere; texts are not hit.
std::vector<PickTarget> PickTargets(const CValueSet& world);

// The URL of the target nearest to `origin` along the ray towards `direction`; nothing when the
// ray hits none.
std::optional<std::string> PickAnchor(const std::vector<PickTarget>& targets, const QVector3D& origin,
                                      const QVector3D& direction);

} // namespace devadire::desktop
