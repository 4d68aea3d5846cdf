/*
 * Tests the KeyLink tree, the command URLs and the scene built from a tree, with file access
 * replaced by an in-memory fake. FakeAccess writes an empty file on disk for each container it
 * adds, so existence checks succeed. It answers reads, access checks and fingerprints from its own
 * map and counts every read per path in m_reads. Tests add files to the fake, call
 * BuildKeyLinkTree with the top file's password and inspect the materials, ids, revisitOf links
 * and depths of the nodes. They then turn trees into scene records and layouts and check the
 * objects and positions produced.
 */
#include "keylink3d/KeyLinkCommand.h"
#include "keylink3d/KeyLinkScene.h"
#include "keylink3d/KeyLinkTree.h"
#include "keylink3d/Scene3D.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace devadire {
namespace {

// Protected files in memory: each has a password and its links. The files exist on disk (empty)
// so that the tree finds them; everything else is answered from here.
class FakeAccess final : public IProtectedFileAccess
{
public:
    // One link of a fake file: the target's file name inside the folder and the password the link
    // carries.
    struct Link
    {
        std::string target;
        std::string password;
    };

    explicit FakeAccess(const test::TempFolder& folder)
        : m_folder(folder)
    { }

    // Writes an empty file so that the path exists, and replaces any earlier entry with the same
    // name. Returns the full path that the tree is later given.
    std::string Add(const std::string& name, const std::string& password, std::vector<Link> links)
    {
        const std::string path = m_folder.file(name);
        test::writeFile(path, "");
        m_files[path] = {password, std::move(links)};
        return path;
    }

    // Counts every call, refused ones included. An unknown path or a wrong password gives result 3
    // and no links. Otherwise each link gets an entryIndex equal to its position.
    Opened ReadKeyLinks(const std::string& path, const SecretString& password) override
    {
        ++m_reads[path];
        Opened opened;
        auto file = m_files.find(path);
        if (file == m_files.end() || file->second.password != password.str()) {
            opened.result = 3;
            return opened;
        }
        for (size_t i = 0; i < file->second.links.size(); ++i) {
            KeyLinkRecord record;
            record.entryIndex = i;
            record.description = "link " + std::to_string(i);
            // Targets are resolved in the folder, so a link to "top.vef" yields the same path that
            // Add returned for it; the tree can then match it to the node it already has.
            record.path = m_folder.file(file->second.links[i].target);
            record.password = file->second.links[i].password;
            opened.links.push_back(std::move(record));
        }
        return opened;
    }
    // Reports Missing only for paths never added. The third argument is ignored.
    Access CheckAccess(const std::string& path, const SecretString& password, uint8_t) override
    {
        auto file = m_files.find(path);
        if (file == m_files.end())
            return Access::Missing;
        return file->second.password == password.str() ? Access::Granted : Access::Denied;
    }
    // Returns the same digest for every path, so a fingerprint never tells two files apart here.
    std::optional<Sha1Digest> Fingerprint(const std::string&) override { return Sha1Digest{}; }

    // Public, so that tests can check how often each path was read.
    std::map<std::string, int> m_reads;

private:
    struct File
    {
        std::string password;
        std::vector<Link> links;
    };
    // Held by reference, so the folder must outlive the fake; each test declares the folder first.
    const test::TempFolder& m_folder;
    std::map<std::string, File> m_files;
};

TEST(KeyLinkTree, CyclesAreEnteredOnceAndDrawnBack)
{
    test::TempFolder folder;
    FakeAccess access(folder);
    // top -> a -> b -> top (a cycle), top -> b as well, b -> b (a link to itself).
    const std::string top = access.Add("top.vef", "t", {{"a.vef", "pa"}, {"b.vef", "pb"}});
    access.Add("a.vef", "pa", {{"b.vef", "pb"}});
    access.Add("b.vef", "pb", {{"top.vef", "t"}, {"b.vef", "pb"}});

    KeyLinkNode root = BuildKeyLinkTree(access, top, SecretString("t"));
    // Every file is read exactly once, although b is reached from top, from a and from itself, and
    // top is linked to again from b.
    for (const auto& [path, reads] : access.m_reads)
        EXPECT_EQ(reads, 1) << path;
    ASSERT_EQ(root.children.size(), 2u);
    const KeyLinkNode& a = root.children[0];
    const KeyLinkNode& b = root.children[1];
    // Breadth first: b is entered at its shallowest place, under top; a's link to it points back.
    EXPECT_EQ(a.material, LinkMaterial::Valid);
    EXPECT_EQ(b.material, LinkMaterial::Valid);
    ASSERT_EQ(a.children.size(), 1u);
    EXPECT_EQ(a.children[0].material, LinkMaterial::ValidRelink);
    EXPECT_EQ(a.children[0].revisitOf, b.id);
    ASSERT_EQ(b.children.size(), 2u);
    EXPECT_EQ(b.children[0].revisitOf, root.id);
    EXPECT_EQ(b.children[1].revisitOf, b.id);
    // Six nodes: top, a, b, a's relink to b and b's two links back. Revisit nodes are included in
    // the flattened list.
    EXPECT_EQ(FlattenTree(root).size(), 6u);
}

TEST(KeyLinkTree, ChainsStopAtTheMaximumDepth)
{
    test::TempFolder folder;
    FakeAccess access(folder);
    // Files f0 to f29 each link to the next; f30 is never added.
    for (int i = 0; i < 30; ++i)
        access.Add("f" + std::to_string(i) + ".vef", "p", {{"f" + std::to_string(i + 1) + ".vef", "p"}});
    // A maximum depth of 5 is passed as the last argument.
    KeyLinkNode root = BuildKeyLinkTree(access, folder.file("f0.vef"), SecretString("p"), {5});
    const KeyLinkNode* node = &root;
    while (!node->children.empty())
        node = &node->children[0];
    EXPECT_EQ(node->depth, 5u);
    EXPECT_TRUE(node->depthLimitReached);
    EXPECT_EQ(node->material, LinkMaterial::Valid);
    // Only five distinct files are read; the rest of the chain is never opened.
    EXPECT_EQ(access.m_reads.size(), 5u);
}

TEST(KeyLinkTree, UnreadableFilesAreNodesNotFailures)
{
    test::TempFolder folder;
    FakeAccess access(folder);
    // A missing file, a file whose link holds the wrong password, and a good one beside them.
    const std::string top = access.Add("top.vef", "t", {{"none.vef", "x"}, {"bad.vef", "wrong"}, {"ok.vef", "k"}});
    access.Add("bad.vef", "b", {});
    access.Add("ok.vef", "k", {});
    KeyLinkNode root = BuildKeyLinkTree(access, top, SecretString("t"));
    ASSERT_EQ(root.children.size(), 3u);
    // none.vef was never added, so the access check says Missing and the node is a dead link.
    // bad.vef is denied, so that node shows a wrong password.
    EXPECT_EQ(root.children[0].material, LinkMaterial::Deadlink);
    EXPECT_EQ(root.children[1].material, LinkMaterial::WrongPassword);
    EXPECT_EQ(root.children[2].material, LinkMaterial::Valid);

    // With a refused top file the root carries a nonzero result and no children.
    KeyLinkNode refused = BuildKeyLinkTree(access, top, SecretString("nope"));
    EXPECT_NE(refused.readResult, 0);
    EXPECT_TRUE(refused.children.empty());
}

TEST(KeyLinkTree, IconsByExtension)
{
    // The extension is matched without regard to case ("TXT", "Wav"). "/a.b/noext" shows that a
    // dot in a folder name is not taken as the file's extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/notes.TXT", "KL3D_TXT.GIF"}, {"/a/picture.bmp", "KL3D_GFX.GIF"},   {"/a/tune.Wav", "KL3D_SND.GIF"},
        {"/a/safe.vef", "KL3D_VEF.GIF"},  {"/a/archive.zip", "KL3D_OTHER.GIF"}, {"/a.b/noext", "KL3D_OTHER.GIF"},
    };
    for (const auto& [path, icon] : cases)
        EXPECT_STREQ(IconFileName(IconForPath(path)), icon) << path;
}

TEST(KeyLinkCommand, UrlsRoundTripAndHostileOnesAreRefused)
{
    // The paths include a space, "&", "=", "%" and a raw high byte, and all must survive the round
    // trip. Actions that take no entry pass an empty one.
    const KeyLinkCommand commands[] = {
        {KeyLinkAction::Open, "/home/u/my files/a&b=c%.vef", {}},
        {KeyLinkAction::SetRoot, "/x/\xe4rger.vef", {}},
        {KeyLinkAction::Add, "/x/y.vef", {}},
        {KeyLinkAction::Edit, "/x/y.vef", 0},
        {KeyLinkAction::Delete, "/x/y.vef", 12},
        {KeyLinkAction::UpdateFingerprint, "/x/y.vef", 3},
    };
    for (const KeyLinkCommand& command : commands) {
        const std::string url = CommandUrl(command);
        SCOPED_TRACE(url);
        // A generated URL never contains a space, a double quote or a backslash.
        EXPECT_EQ(url.find_first_of(" \"\\"), std::string::npos);
        auto parsed = ParseCommandUrl(url);
        ASSERT_FALSE(parsed.isError()) << parsed.error().message;
        EXPECT_TRUE(parsed.value() == command);
    }
    // The exact form: the space is percent-encoded as %20 and the entry is written in decimal
    // after the file.
    EXPECT_EQ(CommandUrl({KeyLinkAction::Edit, "/a b", 2}), "kl3dcmd://edit?file=/a%20b&entry=2");

    // Refused: a wrong scheme or an unknown action; a missing, empty or repeated file; an entry on
    // open; a missing, negative, trailing-character or overflowing entry on edit; a short or
    // non-hex escape; an unknown parameter; a parameter with no value.
    const char* refused[] = {
        "http://open?file=/a",
        "kl3dcmd://launch?file=/a",
        "kl3dcmd://open",
        "kl3dcmd://open?file=",
        "kl3dcmd://open?file=/a&file=/b",
        "kl3dcmd://open?file=/a&entry=1",
        "kl3dcmd://edit?file=/a",
        "kl3dcmd://edit?file=/a&entry=-1",
        "kl3dcmd://edit?file=/a&entry=1x",
        "kl3dcmd://edit?file=/a&entry=99999999999999999999",
        "kl3dcmd://open?file=/a%2",
        "kl3dcmd://open?file=/a%zz",
        "kl3dcmd://open?file=/a&user=root",
        "kl3dcmd://open?file",
    };
    for (const char* url : refused)
        EXPECT_TRUE(ParseCommandUrl(url).isError()) << url;
}

TEST(KeyLinkScene, NodesArrowsAnchorsAndCameras)
{
    test::TempFolder folder;
    FakeAccess access(folder);
    // gone.wav is never added, so it becomes a dead-link node that has no children.
    const std::string top = access.Add("top.vef", "t", {{"a.txt", ""}, {"b.vef", "pb"}, {"gone.wav", "g"}});
    access.Add("a.txt", "", {});
    access.Add("b.vef", "pb", {{"top.vef", "t"}, {"b.vef", "pb"}});
    KeyLinkNode root = BuildKeyLinkTree(access, top, SecretString("t"));
    CValueSet world = BuildKeyLinkScene(root);

    EXPECT_EQ(world.GetText(WorldTag::TITLE), "KeyLink 3D");
    EXPECT_EQ(world.GetSet(WorldTag::CAMERAS).Count(), 2u);
    std::vector<std::string> appearances;
    CValueSet list = world.GetSet(WorldTag::APPEARANCES);
    for (size_t i = 0; i < list.Count(); ++i)
        appearances.push_back(CValueSet(list.At(i)).GetText(AppearanceTag::NAME));
    // Every material and every icon must be listed, even those this tree does not use, such as
    // Modified and WrongPW.
    for (const char* name :
         {"KeyLink_Valid", "KeyLink_Valid_Relink", "KeyLink_Datalink", "KeyLink_Deadlink", "KeyLink_Modified",
          "KeyLink_WrongPW", "KL3D_TXT.GIF", "KL3D_GFX.GIF", "KL3D_SND.GIF", "KL3D_VEF.GIF", "KL3D_OTHER.GIF"})
        EXPECT_NE(std::find(appearances.begin(), appearances.end(), name), appearances.end()) << name;

    // Four nodes (top, a.txt, b.vef, gone.wav) and five arrows: three down, b's link back to top
    // and b's link to itself.
    std::map<std::string, CScene3DObject> objects;
    // Every object's anchor URL must parse as a command.
    CValueSet all = world.GetSet(WorldTag::OBJECTS);
    for (size_t i = 0; i < all.Count(); ++i) {
        CScene3DObject object(all.At(i));
        objects[object.Name()] = object;
        auto command = ParseCommandUrl(object.GetText(ObjectTag::ANCHOR_URL));
        EXPECT_FALSE(command.isError()) << object.Name();
    }
    // Nine objects: four nodes plus five arrows.
    EXPECT_EQ(objects.size(), 9u);
    // b's links back to top and to itself each get an arrow named link_<id> but no node_<id>, and
    // the arrow uses the relink appearance.
    for (const KeyLinkNode& back : root.children[1].children) {
        SCOPED_TRACE(back.id);
        ASSERT_TRUE(objects.count("link_" + std::to_string(back.id)));
        EXPECT_FALSE(objects.count("node_" + std::to_string(back.id)));
        EXPECT_EQ(objects["link_" + std::to_string(back.id)].GetAppearanceName(), "KeyLink_Valid_Relink");
    }
    EXPECT_EQ(ParseCommandUrl(objects["node_3"].GetText(ObjectTag::ANCHOR_URL)).value().action, KeyLinkAction::Edit);

    // Siblings spread, levels step down and away.
    std::vector<CVector3> at = LayoutTree(root);
    EXPECT_EQ(at[0].X(), 0);
    EXPECT_LT(at[1].X(), at[2].X());
    EXPECT_LT(at[2].X(), at[3].X());
    // The first child sits lower than the root (smaller y) and farther back (smaller z).
    EXPECT_LT(at[1].Y(), at[0].Y());
    EXPECT_LT(at[1].Z(), at[0].Z());
}

} // namespace
} // namespace devadire
