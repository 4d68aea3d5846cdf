#pragma once

#include "keylink3d/IProtectedFileAccess.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devadire {

// The state of a link, shown as the material of its arrow and node.
enum class LinkMaterial {
    Valid, // a protected file that opens with the link's password, unchanged since linked
    ValidRelink, // as Valid, but the file is shown elsewhere in the tree already (not entered again)
    Datalink, // a plain data file (a link without a password), unchanged since linked
    Deadlink, // the file is missing or cannot be read
    Modified, // the file's fingerprint differs from the one stored with the link
    WrongPassword, // the file exists but does not open with the link's password and bit level
};

// "KeyLink_Valid", "KeyLink_Valid_Relink", "KeyLink_Datalink", "KeyLink_Deadlink",
// "KeyLink_Modified" or "KeyLink_WrongPW".
const char* MaterialName(LinkMaterial material);

// The icon shown on a node, chosen by the file's extension.
enum class LinkIcon { Text, Graphic, Sound, Container, Other };

// "KL3D_TXT.GIF", "KL3D_GFX.GIF", "KL3D_SND.GIF", "KL3D_VEF.GIF" or "KL3D_OTHER.GIF".
const char* IconFileName(LinkIcon icon);
// By the extension, in any case: .txt/.text/.asc text; .bmp/.dib/.gif/.pcx/.jpg/.jpeg/.png
// graphic; .wav/.voc sound; .vef container; anything else other.
LinkIcon IconForPath(const std::string& path);

// One file in the KeyLink tree. The root is the file the tree was built from; every other node
// stands for one KeyLink entry of its parent.
struct KeyLinkNode
{
    size_t id = 0; // the node's number in visiting order; the root is 0
    std::string path; // stored bytes: the root's path as given, else the link's path
    std::string label; // UTF-8: the file name part of the path
    std::string description; // UTF-8: the KeyLink entry's description (empty for the root)
    size_t depth = 0;
    LinkMaterial material = LinkMaterial::Valid;
    LinkIcon icon = LinkIcon::Other;
    std::optional<size_t> entryIndex; // the KeyLink entry in the parent's list; none for the root
    int32_t readResult = 0; // why the file's own links could not be read (0: read, or not tried)
    std::optional<size_t> revisitOf; // a link to a file shown already: the id of that node
    bool depthLimitReached = false; // a readable file whose links were not followed
    std::vector<KeyLinkNode> children;
};

struct KeyLinkTreeOptions
{
    // Levels below the root that are followed; links deeper down are shown but not entered.
    size_t maximumDepth = 8;
};

// Builds the tree of KeyLinks from the protected file at `rootPath`, opened with `password`.
//
// Each file is entered once: a link to a file that is in the tree already (a cycle, or two links
// to one file) becomes a node marked `revisitOf` without children. Files deeper than the maximum
// depth are checked but not entered. A linked file that is missing, refuses its password or
// cannot be read is a node with the material that says so; it never stops the rest of the tree.
// The links' passwords are wiped once their files have been checked.
//
// When the root itself cannot be read, the tree is the root alone with `readResult` set.
KeyLinkNode BuildKeyLinkTree(IProtectedFileAccess& access, const std::string& rootPath, const SecretString& password,
                             const KeyLinkTreeOptions& options = {});

// Every node of the tree, depth first, parents before children.
std::vector<const KeyLinkNode*> FlattenTree(const KeyLinkNode& root);

} // namespace devadire
