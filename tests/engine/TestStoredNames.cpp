/*
 * Checks the rules for stored path names. CheckStoredName gives one problem per path, or None,
 * along with the name the path would come back as, and NameAfterStorage gives that round-tripped
 * name on its own. CheckStoredNames checks a whole list and also reports paths that clash once
 * names are read back. NameProblemText turns a check into a message for the user.
 */
#include "engine/StoredNames.h"

#include <gtest/gtest.h>

using namespace devadire;

namespace {

TEST(StoredNames, EachNameIsCheckedForWhatWouldNotComeBack)
{
    struct Case
    {
        std::string path;
        NameProblem problem;
    };
    // Paths use '/' between folders, so an empty component shows up as a doubled or trailing
    // slash. '.' and '..' components are refused as DotComponent rather than resolved.
    const Case cases[] = {
        {"docs/letter.txt", NameProblem::None},
        {"caf\xC3\xA9/\xE2\x82\xAC 100.txt", NameProblem::None}, // Windows-1252 holds both
        {"\xE4\xB8\xAD\xE6\x96\x87/\xF0\x9F\x94\x91", NameProblem::None}, // stored as UTF-8
        {"..\\..\\..\\evil", NameProblem::Backslash},
        {"a\\b", NameProblem::Backslash},
        {"", NameProblem::Empty},
        {"a//b", NameProblem::Empty},
        {"a/", NameProblem::Empty},
        {"a/../b", NameProblem::DotComponent},
        {"./a", NameProblem::DotComponent},
        {"line\nbreak", NameProblem::ControlCharacter},
        {"title\x1b]0;x\x07", NameProblem::ControlCharacter},
        {"c1 \xC2\x9B", NameProblem::ControlCharacter},
        {"c:evil", NameProblem::DriveLetter},
        {"r\xFF", NameProblem::ChangesInStorage},
        {"\xC3\x83\xC2\xA9", NameProblem::ChangesInStorage}, // "Ã©" is read back as "é"
        {std::string(200, '\xE9'), NameProblem::ChangesInStorage},
        {std::string(256, 'n'), NameProblem::TooLong},
        {std::string(255, 'n'), NameProblem::None},
        {[] {
             // Each of the twenty components is 250 bytes, under the single-name limit that the
             // 255 and 256 cases bracket, so TooLong here comes from the whole path: 20 × 251 + 4
             // = 5024 bytes.
             std::string deep;
             for (int level = 0; level < 20; ++level)
                 deep += std::string(250, 'd') + "/";
             return deep + "file";
         }(),
         NameProblem::TooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        NameCheck check = CheckStoredName(c.path);
        EXPECT_EQ(check.problem, c.problem);
        // A name without a problem must come back unchanged.
        if (c.problem == NameProblem::None) {
            EXPECT_EQ(NameAfterStorage(c.path), c.path);
        }
    }
    EXPECT_EQ(NameAfterStorage("r\xFF"), "r\xC3\xBF");
    EXPECT_EQ(CheckStoredName("\xC3\x83\xC2\xA9").comesBackAs, "\xC3\xA9");
}

TEST(StoredNames, CollisionsAfterTheRoundTripNameBothFiles)
{
    const std::vector<std::string> paths = {
        "tree/a",    "tree/b",   "tree/a/inside", // a file where a folder must go
        "x/y/file",  "x/y", // a folder stored as a file after it held one
        "tree/b", // the same path twice
        "bad\\name", "fine.txt",
    };
    // Only problems are returned, in input order. Each collision names the later path, and
    // collidesWith names the earlier one it clashes with. fine.txt and the first "tree/a" and
    // "tree/b" produce nothing.
    std::vector<NameCheck> problems = CheckStoredNames(paths);
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].problem, NameProblem::Collision);
    EXPECT_EQ(problems[0].path, "tree/a/inside");
    EXPECT_EQ(problems[0].collidesWith, "tree/a");
    EXPECT_EQ(problems[1].path, "x/y");
    EXPECT_EQ(problems[1].collidesWith, "x/y/file");
    EXPECT_EQ(problems[2].path, "tree/b");
    EXPECT_EQ(problems[2].collidesWith, "tree/b");
    EXPECT_EQ(problems[3].problem, NameProblem::Backslash);
    // Siblings under one folder do not collide, nor does a name that merely shares a prefix
    // without a slash.
    EXPECT_TRUE(CheckStoredNames({"a/b", "a/c", "ab"}).empty());
}

TEST(StoredNames, MessagesNameTheFileSafelyAndSayHowToRenameIt)
{
    NameCheck backslash = CheckStoredName("..\\..\\evil");
    EXPECT_EQ(NameProblemText(backslash),
              "'..\\..\\evil' holds a backslash, which stored names use between folders: it would come back as "
              "another path. Rename it without '\\' (for example with '-') and try again.");
    NameCheck control = CheckStoredName("new\nline");
    // A control character appears in the message as a \x escape, so the message stays on one line.
    EXPECT_NE(NameProblemText(control).find("'new\\x0aline'"), std::string::npos);
    EXPECT_EQ(NameProblemText(control).find('\n'), std::string::npos);
    NameCheck changed = CheckStoredName("r\xFF");
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the escaped name and what it would become.
    EXPECT_EQ(NameProblemText(changed).rfind("'r\\xff' would come back as 'r\xC3\xBF'", 0), 0u);
    std::vector<NameCheck> collision = CheckStoredNames({"a", "a"});
    ASSERT_EQ(collision.size(), 1u);
    EXPECT_EQ(NameProblemText(collision[0]),
              "'a' would come back as 'a', which 'a' also needs. Rename one of them "
              "and try again.");
}

} // namespace
