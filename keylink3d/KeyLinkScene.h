#pragma once

#include "keylink3d/KeyLinkTree.h"
#include "platform/ErrorOr.h"
#include "values/CValueSet.h"
#include "values/CVector3.h"

#include <string>
#include <string_view>

namespace devadire {

inline constexpr const char* KEYLINK_WORLD_TITLE = "KeyLink 3D";
inline constexpr const char* KEYLINK_WORLD_FILE = "keylink.wrl";

// Sizes of the KeyLink scene, in scene units.
inline constexpr double KEYLINK_NODE_RADIUS = 10;
inline constexpr double KEYLINK_SIBLING_SPACING = 60; // between neighbouring leaves, along x
inline constexpr double KEYLINK_LEVEL_DROP = 50; // each level lower, along -y
inline constexpr double KEYLINK_LEVEL_DEPTH = 60; // and farther away, along -z
inline constexpr double KEYLINK_ARROW_HEAD = 8;

// Where the node stands in the scene: levels go down and away from the viewer, siblings spread
// along x with each subtree as wide as its leaves, parents centred above their children.
// Indexed by node id.
std::vector<CVector3> LayoutTree(const KeyLinkNode& root);

// The scene of a KeyLink tree: titled "KeyLink 3D", one appearance per link material (named as
// the material) and per icon (named as the icon's file, which is its texture), a camera on the
// whole tree and one on the root.
//
// Every node is a group "node_<id>" at its place holding a sphere in the material's appearance,
// the icon on a small plate in front of it and its label below; its anchor runs the node's
// default command (keylink3d/KeyLinkCommand.h); CommandsForNode gives the others. Every link is an arrow "link_<id>"
// from the parent to the node (to the node shown already, for a file that appears twice) in the material's appearance,
// whose anchor edits the link.
//
// `texts` are the words shown to the user (UTF-8): the state of each material, in the order of
// LinkMaterial, and the world's info line, where "%s" stands for the root's name.
struct KeyLinkSceneTexts
{
    std::string states[6]
        = {"valid",         "valid, shown already", "data file", "missing or unreadable", "modified since linked",
           "wrong password"};
    std::string info = "KeyLinks of %s";
};
CValueSet BuildKeyLinkScene(const KeyLinkNode& root, const KeyLinkSceneTexts& texts = {});

// The image data of an icon (a small GIF shipped inside the program).
std::string_view IconImage(LinkIcon icon);

// Writes the world as "keylink.wrl" into `folder`, with the icon images beside it so that
// viewers find the textures. Each file goes through a temporary name renamed into place.
[[nodiscard]] ErrorOr<void> WriteKeyLinkWorld(const CValueSet& world, const std::string& folder);

} // namespace devadire
