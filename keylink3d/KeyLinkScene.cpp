/*
 * Turns a KeyLink tree into a 3D world and writes it to a folder. LayoutTree places nodes first:
 * each leaf takes the next slot along x, each parent is centred over its shown children, and depth
 * sets y and z. The layout is then shifted so the root sits at x 0. BuildKeyLinkScene adds the
 * title, info and background, then the appearances that AddNodes refers to by name. It also places
 * two cameras sized from the layout's bounds and walks the tree, adding node groups and arrows
 * whose anchors carry command URLs. WriteKeyLinkWorld writes the icon images and then the world
 * file.
 */
#include "keylink3d/KeyLinkScene.h"

#include "keylink3d/KeyLinkCommand.h"
#include "keylink3d/Scene3D.h"
#include "keylink3d/VrmlWriter.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

namespace devadire {

// These are declared only; IconImage pairs each array with its size.
extern const unsigned char KL3D_TXT_GIF[];
extern const size_t KL3D_TXT_GIF_size;
extern const unsigned char KL3D_GFX_GIF[];
extern const size_t KL3D_GFX_GIF_size;
extern const unsigned char KL3D_SND_GIF[];
extern const size_t KL3D_SND_GIF_size;
extern const unsigned char KL3D_VEF_GIF[];
extern const size_t KL3D_VEF_GIF_size;
extern const unsigned char KL3D_OTHER_GIF[];
extern const size_t KL3D_OTHER_GIF_size;

namespace {

// Every LinkMaterial gets an appearance named by MaterialName, which node spheres and arrows refer
// to.
const LinkMaterial MATERIALS[] = {
    LinkMaterial::Valid,    LinkMaterial::ValidRelink, LinkMaterial::Datalink,
    LinkMaterial::Deadlink, LinkMaterial::Modified,    LinkMaterial::WrongPassword,
};
// The same set drives the textured appearances and the image files written beside the world, so
// each texture name has its file.
const LinkIcon ICONS[] = {LinkIcon::Text, LinkIcon::Graphic, LinkIcon::Sound, LinkIcon::Container, LinkIcon::Other};
constexpr const char* LABEL_APPEARANCE = "KeyLink_Label";

// Returns diffuse RGB in 0 to 1; the final grey is reached only for a value outside the
// enumerators.
CVector3 MaterialColour(LinkMaterial material)
{
    switch (material) {
    case LinkMaterial::Valid:
        return {0.1, 0.75, 0.2};
    case LinkMaterial::ValidRelink:
        return {0.1, 0.6, 0.75};
    case LinkMaterial::Datalink:
        return {0.85, 0.8, 0.15};
    case LinkMaterial::Deadlink:
        return {0.35, 0.35, 0.35};
    case LinkMaterial::Modified:
        return {1.0, 0.5, 0.0};
    case LinkMaterial::WrongPassword:
        return {0.85, 0.1, 0.1};
    }
    return {0.5, 0.5, 0.5};
}

// Post-order: children are placed before their parent. `leaves` is shared by the whole walk and
// gives the next free slot. With two leaf children, the first gets x 0, the second x 60, and the
// parent x 30. Revisit children get no slot, and a node whose only children are revisits counts as
// a leaf.
void Place(const KeyLinkNode& node, size_t& leaves, std::vector<CVector3>& positions)
{
    double x = 0;
    std::vector<const KeyLinkNode*> shown;
    for (const KeyLinkNode& child : node.children)
        if (!child.revisitOf)
            shown.push_back(&child);
    if (shown.empty()) {
        x = static_cast<double>(leaves++) * KEYLINK_SIBLING_SPACING;
    } else {
        for (const KeyLinkNode* child : shown)
            Place(*child, leaves, positions);
        // Takes the midpoint of the first and last shown child, not the mean of all of them.
        x = (positions[shown.front()->id].X() + positions[shown.back()->id].X()) / 2;
    }
    const double depth = static_cast<double>(node.depth);
    // At depth 2, for example, y is -100 and z is -120.
    positions[node.id] = CVector3(x, -depth * KEYLINK_LEVEL_DROP, -depth * KEYLINK_LEVEL_DEPTH);
}

// A revisit node adds no group of its own, only the arrow from its parent to the node shown first.
// The recursion into it finds no children.
void AddNodes(CValueSet& world, const KeyLinkNode& node, const std::string& parentPath,
              const std::vector<CVector3>& positions, const KeyLinkSceneTexts& texts)
{
    const CVector3 at = positions[node.id];
    if (!node.revisitOf) {
        const std::string name = "node_" + std::to_string(node.id);
        CScene3DObject group = NewGroup(name);
        group.SetTranslation(at);
        CScene3DObject sphere = NewSphere(name + "_sphere", CVector3(0, 0, 0), KEYLINK_NODE_RADIUS);
        sphere.SetAppearanceName(MaterialName(node.material), false);
        group.AddChild(sphere);
        // A 14 x 14 x 1 plate just in front of the sphere's surface carries the icon texture.
        CScene3DObject icon = NewBox(name + "_icon", CVector3(0, 0, KEYLINK_NODE_RADIUS + 1), CVector3(14, 14, 1));
        icon.SetAppearanceName(IconFileName(node.icon), false);
        group.AddChild(icon);
        CScene3DObject label = NewText(name + "_label", CVector3(0, -KEYLINK_NODE_RADIUS - 8, 0), node.label, 6);
        label.SetAppearanceName(LABEL_APPEARANCE, false);
        group.AddChild(label);
        // States are indexed by the material's enum value, so texts.states must follow the order
        // of LinkMaterial.
        group.SetAnchor(node.label + " (" + texts.states[static_cast<size_t>(node.material)] + ")",
                        CommandUrl(DefaultCommand(node, parentPath)));
        AddObject(world, group);
    }
    for (const KeyLinkNode& child : node.children) {
        const CVector3 target = child.revisitOf ? positions[*child.revisitOf] : positions[child.id];
        // A file that links to itself gets a short arrow coming down onto it from above.
        const CVector3 start = target == at ? at + CVector3(0, 4 * KEYLINK_NODE_RADIUS, 0) : at;
        // The normalized direction sets a margin of radius + 1 at each end, so the arrow runs
        // between sphere surfaces and does not start or end inside them.
        CVector3 direction = target - start;
        direction.Normalize();
        const CVector3 margin = direction * (KEYLINK_NODE_RADIUS + 1);
        // For a self-link, the arrow starts 40 units above the node without a margin. It ends at
        // target - margin: since the direction is straight down, that is 11 units above the
        // centre.
        CScene3DObject arrow = NewArrow("link_" + std::to_string(child.id), target == at ? start : start + margin,
                                        target - margin, KEYLINK_ARROW_HEAD);
        arrow.SetAppearanceName(MaterialName(child.material), true);
        arrow.SetAnchor(child.description + " (" + texts.states[static_cast<size_t>(child.material)] + ")",
                        CommandUrl({KeyLinkAction::Edit, node.path, child.entryIndex}));
        AddObject(world, arrow);
        AddNodes(world, child, node.path, positions, texts);
    }
}

} // namespace

// The vector is indexed by id, so its size comes from the largest id rather than the node count.
std::vector<CVector3> LayoutTree(const KeyLinkNode& root)
{
    std::vector<const KeyLinkNode*> nodes = FlattenTree(root);
    size_t count = 0;
    for (const KeyLinkNode* node : nodes)
        count = std::max(count, node->id + 1);
    std::vector<CVector3> positions(count);
    size_t leaves = 0;
    Place(root, leaves, positions);
    // The root stands on the axis.
    const CVector3 shift(positions[root.id].X(), 0, 0);
    for (const KeyLinkNode* node : nodes)
        positions[node->id] = node->revisitOf ? CVector3() : positions[node->id] - shift;
    return positions;
}

CValueSet BuildKeyLinkScene(const KeyLinkNode& root, const KeyLinkSceneTexts& texts)
{
    CValueSet world = NewWorld();
    world.SetText(WorldTag::TITLE, KEYLINK_WORLD_TITLE);
    std::string info = texts.info;
    // Only the first "%s" is replaced.
    if (size_t at = info.find("%s"); at != std::string::npos)
        info.replace(at, 2, root.label);
    world.SetText(WorldTag::INFO, info);
    CValueSet background;
    background.SetVector(BackgroundTag::SKY_COLOR, CVector3(0.08, 0.08, 0.2));
    world.Set(WorldTag::BACKGROUND, background);

    AddAppearance(world, NewAppearance());
    for (LinkMaterial material : MATERIALS) {
        CValueSet appearance = NewAppearance();
        appearance.SetText(AppearanceTag::NAME, MaterialName(material));
        appearance.SetVector(AppearanceTag::DIFFUSE_COLOR, MaterialColour(material));
        appearance.SetVector(AppearanceTag::SPECULAR_COLOR, CVector3(0.3, 0.3, 0.3));
        appearance.SetDouble(AppearanceTag::SHININESS, 0.4);
        AddAppearance(world, appearance);
    }
    for (LinkIcon icon : ICONS)
        AddAppearance(world, NewTexturedAppearance(IconFileName(icon), IconFileName(icon)));
    CValueSet label = NewAppearance();
    label.SetText(AppearanceTag::NAME, LABEL_APPEARANCE);
    label.SetVector(AppearanceTag::DIFFUSE_COLOR, CVector3(1, 1, 1));
    label.SetVector(AppearanceTag::EMISSION_COLOR, CVector3(0.9, 0.9, 0.9));
    AddAppearance(world, label);

    const std::vector<CVector3> positions = LayoutTree(root);
    // The bounds start at 0, so they always include the root at x 0 on the top level.
    double left = 0, right = 0, bottom = 0, back = 0;
    for (const KeyLinkNode* node : FlattenTree(root)) {
        const CVector3& at = positions[node->id];
        left = std::min(left, at.X());
        right = std::max(right, at.X());
        bottom = std::min(bottom, at.Y());
        back = std::min(back, at.Z());
    }
    // Far enough back to see the widest level and the deepest one within the field of view.
    const double extent = std::max(right - left, -bottom) + 4 * KEYLINK_NODE_RADIUS;
    // For example, with a width of 120 and the deepest level at y -100, the extent is 160 and the
    // camera stands 80 / tan(fov / 2) + 20 in front of the centre.
    const double distance = extent / 2 / std::tan(DEFAULT_FIELD_OF_VIEW / 2) + 2 * KEYLINK_NODE_RADIUS;
    const CVector3 centre((left + right) / 2, bottom / 2, 0);
    AddCamera(world, NewCamera("Overview", centre + CVector3(0, 0, distance), CVector3(0, 1, 0), 0));
    // Four node diameters in front of the root, looking straight at it.
    AddCamera(world,
              NewCamera("Root", positions[root.id] + CVector3(0, 0, 8 * KEYLINK_NODE_RADIUS), CVector3(0, 1, 0), 0));

    AddNodes(world, root, std::string(), positions, texts);
    return world;
}

// Views the linked-in arrays in place; they live for the whole program.
std::string_view IconImage(LinkIcon icon)
{
    auto view = [](const unsigned char* data, size_t size) {
        return std::string_view(reinterpret_cast<const char*>(data), size);
    };
    switch (icon) {
    case LinkIcon::Text:
        return view(KL3D_TXT_GIF, KL3D_TXT_GIF_size);
    case LinkIcon::Graphic:
        return view(KL3D_GFX_GIF, KL3D_GFX_GIF_size);
    case LinkIcon::Sound:
        return view(KL3D_SND_GIF, KL3D_SND_GIF_size);
    case LinkIcon::Container:
        return view(KL3D_VEF_GIF, KL3D_VEF_GIF_size);
    case LinkIcon::Other:
        return view(KL3D_OTHER_GIF, KL3D_OTHER_GIF_size);
    }
    return {};
}

// Icons are written first, and the first failure is returned. The world file is written only when
// all icons were written. `folder` is joined with a '/', so it is given without a trailing one.
ErrorOr<void> WriteKeyLinkWorld(const CValueSet& world, const std::string& folder)
{
    for (LinkIcon icon : ICONS) {
        const std::string_view image = IconImage(icon);
        auto written = platform::writeFileAtomically(folder + "/" + IconFileName(icon), [&](platform::File& file) {
            return file.write(image.data(), image.size());
        });
        if (written.isError())
            return written;
    }
    return WriteWorld(world, folder + "/" + KEYLINK_WORLD_FILE);
}

} // namespace devadire
