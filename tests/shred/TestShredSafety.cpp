/*
 * Checks that the shred safety code recognises protected folders, and that every wipe entry point
 * refuses them before touching anything. The fixture points HOME and TMPDIR into the test's own
 * folder, so the home and temporary folders are disposable, and it restores both variables
 * afterwards. Protection is matched through symlinks, repeated slashes, dot segments and trailing
 * slashes. Refusal must leave files, wipe events and the tree unchanged and show only error boxes.
 * Hard-link detection must skip symlinks.
 */
#include "shred/ShredSafety.h"

#include "ShredFixture.h"
#include "shred/Wiper.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace devadire;
using devadire::test::readFile;
using devadire::test::treeOf;
using devadire::test::writeFile;
namespace fs = std::filesystem;

namespace {

// A fake home folder "home/user" and temporary folder "tmp" inside the test's folder.
class ShredSafetyTest : public devadire::test::ShredFixture
{
protected:
    // HOME and TMPDIR are process-wide, so their values are saved before they change. The folders
    // are created first so that the paths the variables name really exist.
    void SetUp() override
    {
        for (const char* name : {"HOME", "TMPDIR"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt rather than an empty string, so TearDown can
            // unset it again instead of setting it to empty.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        fs::create_directories(path("home/user"));
        fs::create_directories(path("tmp"));
        ::setenv("HOME", path("home/user").c_str(), 1);
        ::setenv("TMPDIR", path("tmp").c_str(), 1);
    }
    void TearDown() override
    {
        // Puts each saved variable back, so later tests see the environment they started with.
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(ShredSafetyTest, ProtectedPathsAreFoundThroughEveryDisguise)
{
    // These links reach the root, /etc and the fake home under names inside the test folder; the
    // cases below expect the same protection through them.
    fs::create_symlink("/", path("to-root"));
    fs::create_symlink("/etc", path("to-etc"));
    fs::create_symlink(path("home/user"), path("to-home"));
    fs::create_directories(path("home/user/documents"));
    struct Case
    {
        std::string path;
        ShredProtection protection;
    };
    // home/username shares the text prefix home/user but is expected to be None, so matching
    // cannot be a plain string prefix test. m_temp.path() contains home/user two levels down and
    // counts as holding it.
    const Case cases[] = {
        {"/", ShredProtection::RootFolder},
        {"//", ShredProtection::RootFolder},
        {"/./", ShredProtection::RootFolder},
        {"/usr/..", ShredProtection::RootFolder},
        {path("to-root"), ShredProtection::RootFolder},
        {"/usr/", ShredProtection::SystemFolder},
        {"//etc", ShredProtection::SystemFolder},
        {path("to-etc"), ShredProtection::SystemFolder},
        {"/home", ShredProtection::SystemFolder},
        {"/tmp", ShredProtection::SystemFolder},
        {"/proc", ShredProtection::SystemFolder},
        {path("home/user"), ShredProtection::HomeFolder},
        {path("home/user/"), ShredProtection::HomeFolder},
        {path("home/user/documents/.."), ShredProtection::HomeFolder},
        {path("to-home"), ShredProtection::HomeFolder},
        {path("home"), ShredProtection::HoldsHomeFolder},
        {m_temp.path(), ShredProtection::HoldsHomeFolder},
        {path("tmp"), ShredProtection::TemporaryFolder},
        {path("home/user/documents"), ShredProtection::None},
        {path("home/username"), ShredProtection::None},
        {"/usr/share/no-such-file", ShredProtection::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ShredProtectionOf(c.path), c.protection);
    }
}

TEST_F(ShredSafetyTest, EveryWipeEntryRefusesAProtectedPathBeforeTouchingIt)
{
    writeFile(path("home/user/letter"), "keep me");
    const std::vector<std::string> before = treeOf(path("home"));
    using Entry = bool (*)(const std::string&, const WipeProgress&, const WipeSettings&);
    // The cast gives the three entry points one pointer type, so one loop drives them all. Each is
    // called with the home folder and the root, giving 3 × 2 = 6 refusals.
    for (Entry wipe : {Entry(WipePath), Entry(WipeFile), Entry(WipeFolder)}) {
        EXPECT_FALSE(wipe(path("home/user"), {}, m_settings));
        EXPECT_FALSE(wipe("/", {}, m_settings));
    }
    // The tree and the letter are unchanged and no wipe event was recorded, so the refusal came
    // before any file was touched.
    EXPECT_EQ(treeOf(path("home")), before);
    EXPECT_EQ(readFile(path("home/user/letter")), "keep me");
    EXPECT_TRUE(m_events.empty());
    // There is one error box per refused call, in call order: box 0 is WipePath on the home
    // folder, box 1 is WipePath on the root.
    ASSERT_EQ(m_ui.messageBoxes().size(), 6u);
    EXPECT_EQ(m_ui.messageBoxes()[0].text,
              "Refusing to shred " + path("home/user") + ": it is your home folder. Nothing was changed.");
    EXPECT_EQ(m_ui.messageBoxes()[1].icon, platform::MessageIcon::Error);
}

TEST_F(ShredSafetyTest, FilesWithOtherNamesAreFoundInFoldersWithoutFollowingLinks)
{
    fs::create_directories(path("tree/sub"));
    writeFile(path("tree/single"), "one name");
    writeFile(path("tree/sub/shared"), "two names");
    writeFile(path("outside"), "linked from inside");
    // shared gets a second hard link outside the tree. outside also gets a second name, but the
    // tree reaches it only through a symlink.
    ASSERT_EQ(::link(path("tree/sub/shared").c_str(), path("other-name").c_str()), 0);
    ASSERT_EQ(::link(path("outside").c_str(), path("outside-2").c_str()), 0);
    fs::create_symlink(path("outside"), path("tree/symlink"));
    // Only shared is reported: the symlink is not followed even though its target has two names,
    // and single has one name. The input's trailing slash does not reappear doubled in the result.
    EXPECT_EQ(FilesWithOtherNames(path("tree/")), std::vector<std::string>{path("tree/sub/shared")});
    // A file given directly is reported itself when it has another hard link.
    EXPECT_EQ(FilesWithOtherNames(path("other-name")), std::vector<std::string>{path("other-name")});
    EXPECT_TRUE(FilesWithOtherNames(path("tree/single")).empty());
}

} // namespace
