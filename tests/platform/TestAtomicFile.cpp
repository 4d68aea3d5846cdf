/*
 * Tests writeFileAtomically from several sides. A good write replaces the content and keeps the
 * old file's permission bits, and a fresh file gets owner-only bits. An error injected through
 * AtomicWriteOptions::beforeStep before any single step leaves the old content and no stray entry.
 * Writing to a symbolic link changes the file it names, and a folder is refused. The entries
 * helper lists a folder without following links so each test can check which names remain.
 */
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace devadire;
using namespace devadire::platform;
using devadire::test::readFile;
using devadire::test::TempFolder;
using devadire::test::writeFile;

namespace {

// Gives an empty list when listing fails, so a failed listing shows up as a mismatch against the
// expected names.
std::vector<std::string> entries(const std::string& folder)
{
    auto names = folderEntries(folder, FollowLinks::No);
    return names.isError() ? std::vector<std::string>{} : names.value();
}

TEST(AtomicFile, ReplacesTheTargetKeepingItsPermissionsAndLeavesNothingElse)
{
    TempFolder temp;
    writeFile(temp.file("target"), "old content");
    // 0640 differs from the 0600 a fresh file gets below, so the mode check shows the old bits
    // were carried over and the default was not applied.
    ASSERT_EQ(::chmod(temp.file("target").c_str(), 0640), 0);
    ASSERT_FALSE(writeFileAtomically(temp.file("target"), std::string("new")).isError());
    EXPECT_EQ(readFile(temp.file("target")), "new");
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits of mode.
    EXPECT_EQ(entryStatus(temp.file("target"), FollowLinks::No).value().mode & 07777, 0640u);
    // Only "target" is left, so no temporary from the write remains beside it.
    EXPECT_EQ(entries(temp.path()), std::vector<std::string>{"target"});

    // A new file is private to its owner.
    ASSERT_FALSE(writeFileAtomically(temp.file("fresh"), std::string("x")).isError());
    EXPECT_EQ(entryStatus(temp.file("fresh"), FollowLinks::No).value().mode & 07777, 0600u);
}

TEST(AtomicFile, AFailureAtAnyStepBeforeTheRenameKeepsTheOldTargetAndNoTemporary)
{
    // Rename is in the list too: the hook runs before a step, so failing there stops the write
    // before the rename.
    const AtomicWriteStep steps[]
        = {AtomicWriteStep::CreateTemporary, AtomicWriteStep::WriteContent,   AtomicWriteStep::SyncFile,
           AtomicWriteStep::CloseFile,       AtomicWriteStep::SetPermissions, AtomicWriteStep::Rename};
    for (AtomicWriteStep failing : steps) {
        // Labels failures with the step's integer value, since each pass of the loop gets a fresh
        // folder.
        SCOPED_TRACE(static_cast<int>(failing));
        TempFolder temp;
        writeFile(temp.file("target"), "old content");
        std::vector<AtomicWriteStep> seen;
        AtomicWriteOptions options;
        // Records every step it is called for and fails only at the chosen one, so seen.back()
        // proves the write stopped at that step and ran no later one.
        options.beforeStep = [&](AtomicWriteStep step) -> ErrorOr<void> {
            seen.push_back(step);
            if (step == failing)
                return Error::withMessage("injected failure");
            return {};
        };
        auto written = writeFileAtomically(
            temp.file("target"),
            [](File& file) -> ErrorOr<void> {
                // Half the new content is on its way when the failure comes.
                return file.write("new c", 5);
            },
            options);
        ASSERT_TRUE(written.isError());
        EXPECT_EQ(written.error().message, "injected failure");
        EXPECT_EQ(seen.back(), failing);
        EXPECT_EQ(readFile(temp.file("target")), "old content");
        // Whatever step failed, the partly written temporary is gone and only the untouched target
        // remains.
        EXPECT_EQ(entries(temp.path()), std::vector<std::string>{"target"});
    }
}

TEST(AtomicFile, FollowsALinkToReplaceTheFileItNamesAndRefusesAFolder)
{
    TempFolder temp;
    writeFile(temp.file("real"), "old");
    // The link's target "real" is relative, so it resolves inside the same temporary folder.
    ASSERT_EQ(::symlink("real", temp.file("link").c_str()), 0);
    ASSERT_FALSE(writeFileAtomically(temp.file("link"), std::string("new")).isError());
    // The link is still a link after the write, and the file it names holds the new content.
    EXPECT_TRUE(isSymbolicLink(temp.file("link")));
    EXPECT_EQ(readFile(temp.file("real")), "new");

    ASSERT_EQ(::mkdir(temp.file("folder").c_str(), 0700), 0);
    EXPECT_TRUE(writeFileAtomically(temp.file("folder"), std::string("x")).isError());
    EXPECT_TRUE(isDirectory(temp.file("folder")));
}

} // namespace
