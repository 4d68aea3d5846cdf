/*
 * Runs the wipe entry points on real files in a temporary folder and checks the order of wiping,
 * that links and special files are removed without being followed, and which messages appear when
 * a file or folder cannot be handled. The fixture records each wipe as an event string, file:,
 * folder: or link: followed by the path, and collects the message boxes shown. Each test compares
 * both lists after its calls. The last test checks each message's reference code and both language
 * forms without touching files.
 */
#include "shred/Wiper.h"

#include "ShredFixture.h"
#include "shred/WiperMessages.h"

#include <filesystem>
#include <sys/stat.h>

using namespace devadire;
using devadire::test::readFile;
using devadire::test::treeOf;
using devadire::test::writeFile;
namespace fs = std::filesystem;

namespace {

class WiperTest : public devadire::test::ShredFixture
{
};

TEST_F(WiperTest, TreeFilesFirstThenFoldersFromTheBottomUp)
{
    const std::string a = path("A");
    fs::create_directories(a + "/B/C");
    writeFile(a + "/a1", "one");
    writeFile(a + "/B/b1", "two");
    writeFile(a + "/B/C/c1", "three");
    writeFile(a + "/B/C/c2", std::string(20000, 'z'));

    // Given with a trailing slash, as a user may type it.
    EXPECT_TRUE(WipePath(a + "/", {}, m_settings));
    // Depth first in name order ("B" sorts before "a1"), then C, B, A.
    EXPECT_EQ(
        m_events,
        (std::vector<std::string>{"file:" + a + "/B/C/c1", "file:" + a + "/B/C/c2", "file:" + a + "/B/b1",
                                  "file:" + a + "/a1", "folder:" + a + "/B/C", "folder:" + a + "/B", "folder:" + a}));
    // The whole temporary folder is empty, not just A's contents, so A itself was removed as well.
    EXPECT_TRUE(treeOf(m_temp.path()).empty());
    EXPECT_TRUE(m_ui.messageBoxes().empty());
}

TEST_F(WiperTest, LinksAndSpecialFilesAreRemovedNotFollowed)
{
    const std::string outside = path("outside.txt");
    const std::string outsideFolder = path("outside-folder");
    writeFile(outside, "keep me");
    fs::create_directory(outsideFolder);
    writeFile(outsideFolder + "/inner.txt", "keep me too");

    const std::string x = path("X");
    fs::create_directories(x + "/sub");
    // Four symlinks inside X: to a file outside, to a folder outside, to a folder inside X, and to
    // nothing.
    fs::create_symlink(outside, x + "/file-link");
    fs::create_symlink(outsideFolder, x + "/folder-link");
    fs::create_symlink(x + "/sub", x + "/inner-folder-link");
    fs::create_symlink(path("nowhere"), x + "/dangling");
    // The named pipe is a special file; it is expected among the link: events rather than being
    // opened as a file.
    ASSERT_EQ(::mkfifo((x + "/pipe").c_str(), 0600), 0);
    writeFile(x + "/sub/real", "gone");

    EXPECT_TRUE(WipePath(x, {}, m_settings));
    // symlink_status does not follow links, so this also catches a dangling link or a link left
    // behind at X.
    EXPECT_FALSE(fs::exists(fs::symlink_status(x)));
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_EQ(readFile(outsideFolder + "/inner.txt"), "keep me too");
    // Each link and the pipe appears as a link: event, and the real file under sub appears as a
    // file: event, even though inner-folder-link leads to sub as well.
    for (const char* link : {"/dangling", "/file-link", "/folder-link", "/inner-folder-link", "/pipe"})
        EXPECT_NE(std::find(m_events.begin(), m_events.end(), "link:" + x + link), m_events.end()) << link;
    EXPECT_NE(std::find(m_events.begin(), m_events.end(), "file:" + x + "/sub/real"), m_events.end());

    // A link given directly goes; its target stays.
    const std::string top = path("top-link");
    fs::create_symlink(outside, top);
    EXPECT_TRUE(WipeFile(top, {}, m_settings));
    EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
    EXPECT_EQ(readFile(outside), "keep me");
    // Only the outside folder and file remain, so nothing of X and no link is left.
    EXPECT_EQ(treeOf(m_temp.path()),
              (std::vector<std::string>{"outside-folder", "outside-folder/inner.txt", "outside.txt"}));
    EXPECT_TRUE(m_ui.messageBoxes().empty());
}

TEST_F(WiperTest, MissingPathShowsMessageFiveInTheUsersLanguage)
{
    // The name contains %s, and the expected text shows it unchanged, so the path is inserted as
    // text and not used as a format.
    const std::string missing = path("missing 100%s");
    const struct
    {
        platform::Language language;
        std::string text;
    } cases[] = {
        {platform::Language::English,
         "Wiper: File " + missing + " could not be opened and will therefore not be shredded.\n\nSAPI0005"},
        {platform::Language::German,
         "Wiper: Die Datei " + missing
             + " konnte nicht geöffnet werden und kann deshalb nicht vernichtet werden.\n\nSAPI0005"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        // Clearing before each language makes the single-box count refer to this call only.
        m_ui.clearCalls();
        m_settings.language = test.language;
        EXPECT_FALSE(WipePath(missing, {}, m_settings));
        ASSERT_EQ(m_ui.messageBoxes().size(), 1u);
        EXPECT_EQ(m_ui.messageBoxes()[0].text, test.text);
        EXPECT_EQ(m_ui.messageBoxes()[0].icon, platform::MessageIcon::Error);
    }
    m_ui.clearCalls();
    // An empty path fails without any message box.
    EXPECT_FALSE(WipePath("", {}, m_settings));
    EXPECT_TRUE(m_ui.messageBoxes().empty());
}

TEST_F(WiperTest, FileThatCannotBeWipedStopsTheTree)
{
    const std::string top = path("top");
    fs::create_directory(top);
    writeFile(top + "/a", "first");
    writeFile(top + "/b", "second");
    writeFile(top + "/c", "third");
    // "b" disappears while "a" is overwritten.
    WipeProgress progress = [&](uint64_t, uint64_t, WipePhase, const std::string&) {
        fs::remove(top + "/b");
        return 1;
    };
    EXPECT_FALSE(WipeFolder(top, progress, m_settings));
    // First b cannot be opened (SAPI0005), then the folder wipe reports that not all files were
    // shredded (SAPI0001).
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"SAPI0005", "SAPI0001"}));
    EXPECT_EQ(m_ui.messageBoxes()[1].text,
              "Wiper: Could not shred all files in folder " + top + ".\nShredding cannot continue.\n\nSAPI0001");
    // a is gone, c is untouched and top still exists, so the wipe stopped at b and left the later
    // file and the folder in place.
    EXPECT_EQ(treeOf(m_temp.path()), (std::vector<std::string>{"top", "top/c"}));
    EXPECT_EQ(readFile(top + "/c"), "third");
}

TEST_F(WiperTest, FolderThatCannotBeRemovedKeepsItsName)
{
    const std::string top = path("top");
    fs::create_directories(top + "/sub");
    writeFile(top + "/sub/file", "data");
    // A file arrives in the top folder after its files were wiped.
    WipeProgress progress = [&](uint64_t, uint64_t, WipePhase, const std::string&) {
        writeFile(top + "/late", "late");
        return 1;
    };
    EXPECT_FALSE(WipePath(top, progress, m_settings));
    EXPECT_EQ(shownCodes(), std::vector<std::string>{"SAPI0002"});
    EXPECT_EQ(m_ui.messageBoxes()[0].text, "Wiper: Could not remove folder " + top + ".\n\nSAPI0002");
    // The last event is the removal of sub; no folder event for top follows it.
    EXPECT_EQ(m_events.back(), "folder:" + top + "/sub");
    // top stays under its own name and holds only the late file.
    EXPECT_EQ(treeOf(m_temp.path()), (std::vector<std::string>{"top", "top/late"}));
}

TEST(WiperMessages, EveryMessageHasBothLanguagesAndItsCode)
{
    // codes[number - 1] is the expected reference code for the message with that number.
    const char* codes[] = {"SAPI0001", "SAPI0002", "SAPI0003", "SAPI0004", "SAPI0005", "SHFL0001", "SHFL0002"};
    for (int number = 1; number <= 7; ++number) {
        SCOPED_TRACE(number);
        auto message = static_cast<WiperMessage>(number);
        EXPECT_STREQ(WiperReferenceCode(message), codes[number - 1]);
        for (auto language : {platform::Language::English, platform::Language::German}) {
            std::string text = FormatWiperMessage(message, language, "/p");
            // rfind starting at position 0 can only match at the start, so this checks a prefix.
            EXPECT_EQ(text.rfind("Wiper: ", 0), 0u);
            EXPECT_NE(text.find("/p"), std::string::npos);
            // The last 10 characters are the two newlines plus the 8-character code.
            EXPECT_EQ(text.substr(text.size() - 10), std::string("\n\n") + codes[number - 1]);
        }
    }
    EXPECT_EQ(FormatWiperMessage(WiperMessage::FileNotClosed, platform::Language::German, "/p"),
              "Wiper: Datei /p kann nicht geschlossen werden.\n\nSHFL0001");
}

} // namespace
