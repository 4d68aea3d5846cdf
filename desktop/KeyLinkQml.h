#pragma once

#include "values/CValueSet.h"

#include <QString>

namespace devadire::desktop {

// The Qt Quick 3D form of a Scene3D world: one Node per object carrying its translation, rotation
// and scale (applied as a VRML Transform applies them: scale, then rotate, then translate), a
// Model with a material per shape, a 2D text for each text shape, and a PerspectiveCamera per
// viewpoint, named (and with the id) "camera_<n>", n counting the viewpoints from 0. Every node has the object's name
// as objectName; clicks are resolved on the world itself (desktop/KeyLinkPicking.h).
//
// `iconFolder` is where the textures (the appearances' image names) lie. The text is the body
// of a Node and is placed inside the view's scene by KeyLinkPage.
QString SceneToQml(const CValueSet& world, const QString& iconFolder);

// The number of viewpoints of `world`, and their names.
QStringList ViewpointNames(const CValueSet& world);

} // namespace devadire::desktop
