/*
 * Tests the KeyLink tree and its 3D world against real password containers saved through a
 * document session. The fixture points DEVADIRE_HOME at a temporary folder and sets LANG to C
 * before any test body runs. MakeContainer saves password lists whose first entry is plain and
 * whose later entries are KeyLinks. One test builds a root that links to every kind of target and
 * checks the material chosen for each child. The other creates the demo set, writes the world file
 * and its icons and, where Coin is available, reads the world back as VRML and counts its anchors,
 * viewpoints and texts.
 */
#include "passwords/DocumentFileAccess.h"
#include "cli/DocumentSession.h"
#include "cli/KeyLinkCommands.h"
#include "engine/DocumentResult.h"
#include "keylink3d/KeyLinkScene.h"
#include "keylink3d/KeyLinkTree.h"
#include "passwords/CPasswordListFile.h"
#include "platform/FileSystem.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifdef DEVADIRE_HAVE_COIN
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/VRMLnodes/SoVRMLAnchor.h>
#include <Inventor/VRMLnodes/SoVRMLGroup.h>
#include <Inventor/VRMLnodes/SoVRMLText.h>
#include <Inventor/VRMLnodes/SoVRMLViewpoint.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoSeparator.h>
#endif

namespace devadire {
namespace {

// One KeyLink to create: the target path and the password stored in the link entry.
struct LinkSpec
{
    std::string path;
    std::string password;
};

class KeyLinkFiles : public ::testing::Test
{
protected:
    KeyLinkFiles()
    {
        // Set in the constructor so that the session each test builds already sees the temporary
        // home rather than the real one.
        setenv("DEVADIRE_HOME", m_home.path().c_str(), 1);
        setenv("LANG", "C", 1);
    }

    // A container holding a password list with a KeyLink to each of `links` (fingerprints taken
    // now, where the file exists).
    void MakeContainer(cli::DocumentSession& session, const std::string& path, const std::string& password,
                       const std::vector<LinkSpec>& links)
    {
        // The plain entry takes index 0, so every link's entryIndex ends up one more than its
        // position in `links`.
        CPasswordListFile file(session.Document());
        CPasswordEntry plain;
        plain.SetText(EntryTag::DESCRIPTION, "not a link");
        file.List().AddEntry(plain);
        for (const LinkSpec& link : links) {
            CPasswordEntry entry;
            entry.CreateKeyLink(link.path, "", link.password, 0);
            file.List().AddEntry(entry);
        }
        CDevadireDoc::SaveRequest request;
        request.when = SaveWhen::Always;
        request.target = path;
        request.password = SecretString(password);
        // ASSERT inside a void helper only returns from the helper; the calling test goes on, so a
        // failed save shows up again in its later checks.
        ASSERT_EQ(file.Save(request), DocumentResult::OK) << path;
        (void)session.Document().Reset();
    }

    // m_home becomes DEVADIRE_HOME; m_folder holds the containers and the files they link to.
    test::TempFolder m_home;
    test::TempFolder m_folder;
};

// One link of every kind from a root container, and a link from a file back to the root.
TEST_F(KeyLinkFiles, EveryMaterialFromRealFiles)
{
    cli::DocumentSession session({}, cli::ExistingFile(m_folder.path()));
    ASSERT_TRUE(session.Ready());
    const std::string root = m_folder.file("root.vef");
    const std::string valid = m_folder.file("valid.vef");
    const std::string notes = m_folder.file("notes.txt");
    const std::string changed = m_folder.file("changed.txt");
    const std::string locked = m_folder.file("locked.vef");
    test::writeFile(notes, "plain data");
    test::writeFile(changed, "before");
    MakeContainer(session, valid, "pv", {{root, "pr"}}); // root does not exist yet: no fingerprint
    MakeContainer(session, locked, "pl", {});
    // valid.vef is linked twice, so the second link is a relink. gone.vef is never written, so it
    // is a dead link. locked.vef gets the wrong password. notes.txt and changed.txt are plain
    // files, not containers.
    MakeContainer(session, root, "pr",
                  {{valid, "pv"},
                   {valid, "pv"},
                   {notes, ""},
                   {m_folder.file("gone.vef"), "pg"},
                   {changed, ""},
                   {locked, "not it"}});
    // Rewritten after root.vef has stored its fingerprint, so the link no longer matches and is
    // reported as Modified.
    test::writeFile(changed, "after");

    DocumentFileAccess access(session.Document());
    KeyLinkNode tree = BuildKeyLinkTree(access, root, SecretString("pr"));
    ASSERT_EQ(tree.readResult, 0);
    const std::pair<const char*, const char*> expected[] = {
        {"valid.vef", "KeyLink_Valid"},   {"valid.vef", "KeyLink_Valid_Relink"}, {"notes.txt", "KeyLink_Datalink"},
        {"gone.vef", "KeyLink_Deadlink"}, {"changed.txt", "KeyLink_Modified"},   {"locked.vef", "KeyLink_WrongPW"},
    };
    ASSERT_EQ(tree.children.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tree.children[i].label, expected[i].first);
        EXPECT_STREQ(MaterialName(tree.children[i].material), expected[i].second);
        EXPECT_EQ(tree.children[i].entryIndex, i + 1); // entry 0 is the plain password
    }
    // The second link to valid.vef is not entered again; it refers to the first node by id.
    EXPECT_EQ(tree.children[1].revisitOf, tree.children[0].id);
    // valid.vef links back to the root: drawn back, not entered again.
    ASSERT_EQ(tree.children[0].children.size(), 1u);
    EXPECT_EQ(tree.children[0].children[0].revisitOf, tree.id);
    EXPECT_EQ(tree.children[0].children[0].material, LinkMaterial::ValidRelink);

    // Nothing of the files was left in the temporary folder.
    auto left = platform::folderEntries(session.Document().WorkFolder(), platform::FollowLinks::No);
    // An error also passes, because the work folder may be gone altogether.
    EXPECT_TRUE(left.isError() || left.value().empty());

    // Opening the root with the wrong password is reported as REFUSED in readResult.
    KeyLinkNode refused = BuildKeyLinkTree(access, root, SecretString("wrong"));
    EXPECT_EQ(refused.readResult, DocumentResult::REFUSED);
}

TEST_F(KeyLinkFiles, DemoWorldLoadsInAVrmlReader)
{
    cli::DocumentSession session({}, cli::ExistingFile(m_folder.path()));
    ASSERT_TRUE(session.Ready());
    const SecretString passwords[4] = {SecretString("h"), SecretString("m"), SecretString("l1"), SecretString("l2")};
    std::string failed;
    // On failure `failed` holds the text that is streamed with the assertion.
    ASSERT_EQ(cli::CreateKeyLinkDemo(session, m_folder.path(), passwords, failed), DocumentResult::OK) << failed;
    DocumentFileAccess access(session.Document());
    // The tree starts at high.vef and is opened with the first of the four passwords.
    KeyLinkNode tree = BuildKeyLinkTree(access, m_folder.file("high.vef"), passwords[0]);
    // The demo set yields four nodes, and each one must be reachable and Valid.
    ASSERT_EQ(FlattenTree(tree).size(), 4u);
    for (const KeyLinkNode* node : FlattenTree(tree))
        EXPECT_EQ(node->material, LinkMaterial::Valid) << node->label;
    ASSERT_FALSE(WriteKeyLinkWorld(BuildKeyLinkScene(tree), m_folder.path()).isError());
    // Each icon written beside the world must begin with the GIF89a signature.
    for (const char* icon : {"KL3D_TXT.GIF", "KL3D_GFX.GIF", "KL3D_SND.GIF", "KL3D_VEF.GIF", "KL3D_OTHER.GIF"})
        EXPECT_EQ(test::readFile(m_folder.file(icon)).compare(0, 6, "GIF89a"), 0) << icon;

#ifdef DEVADIRE_HAVE_COIN
    // Coin's database and node kits must be initialised before SoDB::readAll can build VRML nodes.
    SoDB::init();
    SoNodeKit::init();
    {
        SoInput input;
        ASSERT_TRUE(input.openFile(m_folder.file(KEYLINK_WORLD_FILE).c_str()));
        SoSeparator* scene = SoDB::readAll(&input);
        ASSERT_NE(scene, nullptr);
        // The ref keeps the scene alive while the searches traverse it, and the unref below
        // releases it.
        scene->ref();
        auto count = [&](SoType type) {
            SoSearchAction search;
            search.setType(type);
            search.setInterest(SoSearchAction::ALL);
            search.apply(scene);
            return search.getPaths().getLength();
        };
        EXPECT_EQ(count(SoVRMLAnchor::getClassTypeId()), 7); // four nodes and three arrows
        EXPECT_EQ(count(SoVRMLViewpoint::getClassTypeId()), 2);
        EXPECT_EQ(count(SoVRMLText::getClassTypeId()), 4);
        scene->unref();
    }
    // Coin keeps its type registry until it is finished; the leak checker would report it.
    SoDB::finish();
#endif
}

} // namespace
} // namespace devadire
