#pragma once

#include "platform/ErrorOr.h"
#include "values/CValueSet.h"

#include <string>

namespace devadire {

// Writes a Scene3D world (keylink3d/Scene3D.h) as a VRML 2.0 text file for VRML 97 viewers.
//
// The layout is fixed: the header comments, WorldInfo, NavigationInfo (EXAMINE, headlight on),
// the background when the world has one, the cameras ("# No Cameras defined" without any), the
// appearances as "appearance_<n>" in the order of the world's list, then every object depth first
// with its transformation, anchor, shape and children. Lines end with CR LF.
//
// What VRML cannot express becomes a comment, so a partial scene still gives a valid world: a
// camera that is not a viewpoint, an unknown transformation, a shape of an unknown primitive.
// Texts are written in double quotes with '"' and '\' escaped and line breaks as blanks; names
// used after DEF keep only the characters VRML allows there.

// A number with 10 significant digits in the shortest form, always with a decimal point unless
// it has an exponent: 3 is "3.0", 1.5 is "1.5".
std::string FormatVrmlNumber(double value);

// The whole file as text.
std::string VrmlText(const CValueSet& world);

// Writes the file at `path` through a temporary file renamed into place: on failure nothing is
// written and an existing file stays as it was.
[[nodiscard]] ErrorOr<void> WriteWorld(const CValueSet& world, const std::string& path);

} // namespace devadire
