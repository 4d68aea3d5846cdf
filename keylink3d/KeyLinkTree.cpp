/*
 * Builds the KeyLink tree breadth first through IProtectedFileAccess, and maps materials and icons
 * to the names the scene uses. TreeBuilder holds the state of one build: the resolved paths of
 * protected files already shown, the first node id for each, a queue of files still to read, and
 * the next id. Build queues the root. Enter reads a file's links and makes one child per link with
 * Check, which sets the material and decides whether the child is queued. Nodes live by value
 * inside their parents' children, and the queue holds pointers to them.
 */
#include "keylink3d/KeyLinkTree.h"

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <set>

namespace devadire {

namespace {

// The dot must come after the last slash: "dir.v/file" gives "", and "a/B.TXT" gives "txt".
std::string LowerExtension(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// One trailing slash is dropped, so "a/b/" gives "b"; a path without a slash is returned whole.
std::string NamePart(std::string path)
{
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One file whose own links are still to be read, with the password that opens it.
struct PendingFile
{
    // This points at the root local in Build or at an element of a parent's children.
    KeyLinkNode* node;
    SecretString password;
};

class TreeBuilder
{
public:
    TreeBuilder(IProtectedFileAccess& access, const KeyLinkTreeOptions& options)
        : m_access(access)
        , m_options(options)
    { }

    KeyLinkNode Build(const std::string& rootPath, const SecretString& password)
    {
        KeyLinkNode root = NewNode(rootPath, 0);
        // The root is marked before any link is read, so a link back to it becomes a revisit of id
        // 0.
        m_visited.insert(Identity(rootPath));
        m_firstNode[Identity(rootPath)] = root.id;
        m_pending.push_back({&root, password});
        // Breadth first, so that a file reached by several chains is entered at its shallowest
        // place and every deeper link to it is drawn back to that node.
        while (!m_pending.empty()) {
            // The element is moved out before pop_front destroys it.
            PendingFile file = std::move(m_pending.front());
            m_pending.pop_front();
            Enter(*file.node, file.password);
        }
        // Enter marks only deeper nodes as Deadlink, so the root's material is set here.
        if (root.readResult != 0)
            root.material = LinkMaterial::Deadlink;
        return root;
    }

private:
    // Paths are compared in resolved form, so two spellings that resolve alike count as one file.
    static std::string Identity(const std::string& path) { return platform::resolvedPath(path); }

    KeyLinkNode NewNode(const std::string& path, size_t depth)
    {
        KeyLinkNode node;
        // Ids follow creation order: 0 for the root, then the children of each file as it is
        // entered. LayoutTree indexes by them.
        node.id = m_nextId++;
        node.path = path;
        node.label = platform::fromStoredText(NamePart(path));
        node.depth = depth;
        node.icon = IconForPath(path);
        return node;
    }

    void Enter(KeyLinkNode& node, const SecretString& password)
    {
        IProtectedFileAccess::Opened opened = m_access.ReadKeyLinks(node.path, password);
        // A file whose links cannot be read keeps no children.
        if (opened.result != 0) {
            node.readResult = opened.result;
            if (node.depth > 0)
                node.material = LinkMaterial::Deadlink;
            return;
        }
        // The children are all made before any of them is queued: the vector is never resized
        // afterwards, so the queued pointers stay valid.
        node.children.reserve(opened.links.size());
        std::vector<bool> enter;
        for (const KeyLinkRecord& link : opened.links) {
            bool entered = false;
            node.children.push_back(Check(link, node.depth + 1, entered));
            enter.push_back(entered);
        }
        // Each queued file carries a copy of its link's password, which is needed to read its own
        // links.
        for (size_t i = 0; i < node.children.size(); ++i)
            if (enter[i])
                m_pending.push_back({&node.children[i], opened.links[i].password});
        // The records' passwords are wiped as `opened` goes; the queued copies once their files
        // have been read.
    }

    // The node for one link. `enter` is set when the linked file is a protected file that opens,
    // shown here for the first time and not too deep: its own links are read next.
    KeyLinkNode Check(const KeyLinkRecord& link, size_t depth, bool& enter)
    {
        KeyLinkNode node = NewNode(link.path, depth);
        node.entryIndex = link.entryIndex;
        node.description = platform::fromStoredText(link.description);
        // A missing file is Deadlink before any password is tried.
        if (!platform::exists(link.path)) {
            node.material = LinkMaterial::Deadlink;
            return node;
        }
        const bool dataLink = link.password.str().empty();
        if (!dataLink) {
            switch (m_access.CheckAccess(link.path, link.password, link.bitLevel)) {
            case IProtectedFileAccess::Access::Missing:
                node.material = LinkMaterial::Deadlink;
                return node;
            case IProtectedFileAccess::Access::Denied:
                node.material = LinkMaterial::WrongPassword;
                return node;
            case IProtectedFileAccess::Access::Granted:
                break;
            }
        }
        // The fingerprint check applies to data links too. A mismatch makes the link Modified, and
        // one that cannot be computed makes it Deadlink.
        node.material = dataLink ? LinkMaterial::Datalink : LinkMaterial::Valid;
        if (link.fingerprint) {
            std::optional<Sha1Digest> current = m_access.Fingerprint(link.path);
            if (!current) {
                node.material = LinkMaterial::Deadlink;
                return node;
            }
            if (*current != *link.fingerprint)
                node.material = LinkMaterial::Modified;
        }
        // Data links never enter m_visited, so one data file linked twice gets two full nodes.
        if (dataLink)
            return node;
        // When the insert finds the path already there, the file is shown already: Valid becomes
        // ValidRelink, while Modified stays Modified.
        if (!m_visited.insert(Identity(link.path)).second) {
            node.revisitOf = m_firstNode[Identity(link.path)];
            if (node.material == LinkMaterial::Valid)
                node.material = LinkMaterial::ValidRelink;
            return node;
        }
        m_firstNode[Identity(link.path)] = node.id;
        // With the default depth of 8, links at depth 8 are checked and shown but not entered, so
        // the deepest file read is at depth 7.
        if (depth >= m_options.maximumDepth)
            node.depthLimitReached = true;
        else
            enter = true;
        return node;
    }

    IProtectedFileAccess& m_access;
    KeyLinkTreeOptions m_options;
    // The resolved paths of protected files that have a first node in the tree.
    std::set<std::string> m_visited;
    // Maps each resolved path to the id of that first node, for revisitOf.
    std::map<std::string, size_t> m_firstNode;
    // First in, first out, which keeps the walk breadth first.
    std::deque<PendingFile> m_pending;
    size_t m_nextId = 0;
};

// Pre-order: each node comes before its subtree.
void Flatten(const KeyLinkNode& node, std::vector<const KeyLinkNode*>& nodes)
{
    nodes.push_back(&node);
    for (const KeyLinkNode& child : node.children)
        Flatten(child, nodes);
}

} // namespace

const char* MaterialName(LinkMaterial material)
{
    switch (material) {
    case LinkMaterial::Valid:
        return "KeyLink_Valid";
    case LinkMaterial::ValidRelink:
        return "KeyLink_Valid_Relink";
    case LinkMaterial::Datalink:
        return "KeyLink_Datalink";
    case LinkMaterial::Deadlink:
        return "KeyLink_Deadlink";
    case LinkMaterial::Modified:
        return "KeyLink_Modified";
    case LinkMaterial::WrongPassword:
        return "KeyLink_WrongPW";
    }
    return "KeyLink_Deadlink";
}

const char* IconFileName(LinkIcon icon)
{
    switch (icon) {
    case LinkIcon::Text:
        return "KL3D_TXT.GIF";
    case LinkIcon::Graphic:
        return "KL3D_GFX.GIF";
    case LinkIcon::Sound:
        return "KL3D_SND.GIF";
    case LinkIcon::Container:
        return "KL3D_VEF.GIF";
    case LinkIcon::Other:
        return "KL3D_OTHER.GIF";
    }
    return "KL3D_OTHER.GIF";
}

LinkIcon IconForPath(const std::string& path)
{
    // Matched exactly against the lower-cased extension: "JPEG" matches "jpeg", and "a.tar.gz"
    // yields "gz" and falls to Other.
    static const std::pair<const char*, LinkIcon> EXTENSIONS[] = {
        {"txt", LinkIcon::Text},      {"text", LinkIcon::Text},   {"asc", LinkIcon::Text},
        {"bmp", LinkIcon::Graphic},   {"dib", LinkIcon::Graphic}, {"gif", LinkIcon::Graphic},
        {"pcx", LinkIcon::Graphic},   {"jpg", LinkIcon::Graphic}, {"jpeg", LinkIcon::Graphic},
        {"png", LinkIcon::Graphic},   {"wav", LinkIcon::Sound},   {"voc", LinkIcon::Sound},
        {"vef", LinkIcon::Container},
    };
    const std::string extension = LowerExtension(path);
    for (const auto& [name, icon] : EXTENSIONS)
        if (extension == name)
            return icon;
    return LinkIcon::Other;
}

KeyLinkNode BuildKeyLinkTree(IProtectedFileAccess& access, const std::string& rootPath, const SecretString& password,
                             const KeyLinkTreeOptions& options)
{
    // Each call uses a fresh builder, so no visited set or ids carry over between trees.
    return TreeBuilder(access, options).Build(rootPath, password);
}

std::vector<const KeyLinkNode*> FlattenTree(const KeyLinkNode& root)
{
    std::vector<const KeyLinkNode*> nodes;
    Flatten(root, nodes);
    return nodes;
}

} // namespace devadire
