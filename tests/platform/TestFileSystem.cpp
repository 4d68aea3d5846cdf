/*
 * Tests the platform file functions against a fixture folder. They cover entryStatus with and
 * without following links, the order of folderEntries, the rules File::open keeps for links and
 * special files, and exclusive locks. They also cover renames that never replace, renames to a
 * random name, creating folders, permissions, removal and isExecutableFile. SetUp builds a fresh
 * set of entries in a new TempFolder for every test, so a test may change or delete them freely.
 */
#include "platform/File.h"
#include "platform/FileSystem.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace devadire;
using namespace devadire::platform;
using devadire::test::readFile;
using devadire::test::TempFolder;
using devadire::test::writeFile;

namespace {

// A file, a folder, a FIFO and links to each of the first two and to nothing.
class FileSystemTest : public ::testing::Test
{
protected:
    // Every link target is relative and resolves inside the same folder. "nowhere" is never
    // created, so "dangling" points at nothing.
    void SetUp() override
    {
        writeFile(m_temp.file("file"), "abc");
        // An ASSERT in SetUp stops the test when the fixture cannot be built.
        ASSERT_EQ(::mkdir(m_temp.file("folder").c_str(), 0700), 0);
        ASSERT_EQ(::mkfifo(m_temp.file("fifo").c_str(), 0600), 0);
        ASSERT_EQ(::symlink("file", m_temp.file("link-to-file").c_str()), 0);
        ASSERT_EQ(::symlink("folder", m_temp.file("link-to-folder").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", m_temp.file("dangling").c_str()), 0);
    }

    // Names may contain "/" to reach below an entry, as in "folder/b".
    std::string path(const std::string& name) const { return m_temp.file(name); }

    TempFolder m_temp;
};

TEST_F(FileSystemTest, EntryStatusWithAndWithoutFollowingLinks)
{
    // Pairs the kind seen for the entry itself with the kind seen when links are followed.
    struct Case
    {
        const char* name;
        EntryKind notFollowed;
        EntryKind followed;
    };
    // A dangling link is a SymbolicLink in itself but Missing when followed. A path below a
    // regular file is Missing rather than an error.
    const Case cases[] = {
        {"file", EntryKind::RegularFile, EntryKind::RegularFile},
        {"folder", EntryKind::Folder, EntryKind::Folder},
        {"fifo", EntryKind::Other, EntryKind::Other},
        {"link-to-file", EntryKind::SymbolicLink, EntryKind::RegularFile},
        {"link-to-folder", EntryKind::SymbolicLink, EntryKind::Folder},
        {"dangling", EntryKind::SymbolicLink, EntryKind::Missing},
        {"missing", EntryKind::Missing, EntryKind::Missing},
        {"file/below-a-file", EntryKind::Missing, EntryKind::Missing},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto notFollowed = entryStatus(path(entry.name), FollowLinks::No);
        auto followed = entryStatus(path(entry.name), FollowLinks::Yes);
        ASSERT_FALSE(notFollowed.isError()) << notFollowed.error().message;
        ASSERT_FALSE(followed.isError()) << followed.error().message;
        EXPECT_EQ(notFollowed.value().kind, entry.notFollowed);
        EXPECT_EQ(followed.value().kind, entry.followed);
        // exists is expected to agree with the unfollowed kind, so a dangling link counts as
        // existing.
        EXPECT_EQ(exists(path(entry.name)), entry.notFollowed != EntryKind::Missing);
    }
    auto file = entryStatus(path("file"), FollowLinks::No).releaseValue();
    EXPECT_EQ(file.size, 3u);
    // Following the link gives the file's own identity, while the link itself has a different one.
    EXPECT_EQ(entryStatus(path("link-to-file"), FollowLinks::Yes).value().identity, file.identity);
    EXPECT_NE(entryStatus(path("link-to-file"), FollowLinks::No).value().identity, file.identity);
}

TEST_F(FileSystemTest, FolderEntriesInByteOrderWithoutDots)
{
    for (const char* name : {"b", "a", "B", ".hidden"})
        writeFile(path("folder/") + name, "");
    // Plain byte comparison with no case folding: '.' sorts before 'B', which sorts before 'a',
    // because ASCII places punctuation and capitals below lowercase letters.
    const std::vector<std::string> expected = {".hidden", "B", "a", "b"};
    auto names = folderEntries(path("folder"), FollowLinks::No);
    ASSERT_FALSE(names.isError()) << names.error().message;
    EXPECT_EQ(names.value(), expected);

    // A link in the folder's place is listed only when links may be followed.
    EXPECT_TRUE(folderEntries(path("link-to-folder"), FollowLinks::No).isError());
    auto throughLink = folderEntries(path("link-to-folder"), FollowLinks::Yes);
    ASSERT_FALSE(throughLink.isError()) << throughLink.error().message;
    EXPECT_EQ(throughLink.value(), expected);
    // A regular file and a missing path both fail even when links may be followed.
    EXPECT_TRUE(folderEntries(path("file"), FollowLinks::Yes).isError());
    EXPECT_TRUE(folderEntries(path("missing"), FollowLinks::Yes).isError());
}

TEST_F(FileSystemTest, OpenWithoutFollowingLinksTakesOnlyARegularFile)
{
    // The FIFO has no writer: a blocking open would never return.
    for (const char* name : {"link-to-file", "dangling", "fifo", "folder", "link-to-folder", "missing"}) {
        SCOPED_TRACE(name);
        // Every name fails in both modes. The links are not followed, and the FIFO, folder and
        // missing path are not regular files.
        EXPECT_TRUE(File::open(path(name), FileMode::Read, FollowLinks::No).isError());
        EXPECT_TRUE(File::open(path(name), FileMode::ReadWrite, FollowLinks::No).isError());
    }
    EXPECT_FALSE(File::open(path("link-to-file"), FileMode::Read).isError()) << "followed by default";
    // With links followed by default, opening a folder fails with the EISDIR code itself.
    EXPECT_EQ(File::open(path("folder"), FileMode::Read).error().code, EISDIR);

    auto file = File::open(path("file"), FileMode::ReadWrite, FollowLinks::No);
    ASSERT_FALSE(file.isError()) << file.error().message;
    // The identity read from the open handle matches the path's status, so the handle is on that
    // very file.
    EXPECT_EQ(file.value().identity().value(), entryStatus(path("file"), FollowLinks::No).value().identity);
    // Seeking to 3, the end of "abc", makes the write append, which gives "abcdef".
    ASSERT_FALSE(file.value().seek(3).isError());
    ASSERT_FALSE(file.value().write("def", 3).isError()) << "blocking mode is back after the open";
    ASSERT_FALSE(file.value().close().isError());
    EXPECT_EQ(readFile(path("file")), "abcdef");

    auto created = File::open(path("new"), FileMode::CreateExclusive, FollowLinks::No);
    ASSERT_FALSE(created.isError()) << created.error().message;
    // CreateExclusive on a dangling link fails with EEXIST instead of creating "nowhere" through
    // the link.
    EXPECT_EQ(File::open(path("dangling"), FileMode::CreateExclusive, FollowLinks::No).error().code, EEXIST);
    EXPECT_FALSE(exists(path("nowhere"))) << "nothing created behind the link";
}

TEST_F(FileSystemTest, ExclusiveLockKeepsASecondHolderOut)
{
    auto first = File::open(path("file"), FileMode::ReadWrite, FollowLinks::No);
    auto second = File::open(path("file"), FileMode::ReadWrite, FollowLinks::No);
    ASSERT_FALSE(first.isError());
    ASSERT_FALSE(second.isError());
    ASSERT_FALSE(first.value().tryLockExclusive().isError());
    // EWOULDBLOCK shows that tryLockExclusive returns at once instead of waiting. Closing first
    // then frees the lock for second.
    EXPECT_EQ(second.value().tryLockExclusive().error().code, EWOULDBLOCK);
    ASSERT_FALSE(first.value().close().isError());
    EXPECT_FALSE(second.value().tryLockExclusive().isError());
}

TEST_F(FileSystemTest, RenamesNeverReplace)
{
    writeFile(path("other"), "other");
    // An existing file and a dangling link both count as taken names, so nothing is replaced and
    // both files keep their content.
    EXPECT_EQ(renameNoReplace(path("file"), path("other")).error().code, EEXIST);
    EXPECT_EQ(renameNoReplace(path("file"), path("dangling")).error().code, EEXIST);
    EXPECT_EQ(readFile(path("other")), "other");
    EXPECT_EQ(readFile(path("file")), "abc");

    ASSERT_FALSE(renameNoReplace(path("file"), path("renamed")).isError());
    EXPECT_EQ(readFile(path("renamed")), "abc");

    // A random name in the same folder, for a link too (the link itself moves, not its target).
    auto moved = renameToRandomName(path("link-to-folder"), "tmp");
    ASSERT_FALSE(moved.isError()) << moved.error().message;
    // The new name stays in the same folder, begins with the prefix "tmp" and has at least one
    // more character.
    EXPECT_EQ(parentFolder(moved.value()), m_temp.path());
    EXPECT_EQ(fileName(moved.value()).rfind("tmp", 0), 0u);
    EXPECT_GT(fileName(moved.value()).size(), 3u);
    EXPECT_FALSE(exists(path("link-to-folder")));
    // The moved entry is still a link, and the folder it named is left where it was.
    EXPECT_TRUE(isSymbolicLink(moved.value()));
    EXPECT_TRUE(isDirectory(path("folder")));
}

TEST_F(FileSystemTest, FoldersAndPermissions)
{
    // The folder gets exactly the mode asked for, whatever the umask takes away.
    mode_t previous = ::umask(077);
    // Umask 077 would clear the group and other bits of 0751. The mode check below shows
    // createFolder sets all the requested bits anyway. The umask is restored before any assertion,
    // so a failure cannot leave it changed.
    auto created = createFolder(path("made"), 0751);
    ::umask(previous);
    ASSERT_FALSE(created.isError()) << created.error().message;
    // Compared without a mask, so the test expects mode to hold only permission bits and no
    // file-type bits.
    EXPECT_EQ(entryStatus(path("made"), FollowLinks::No).value().mode, 0751u);
    // An existing folder, and a link to one, both give EEXIST.
    EXPECT_EQ(createFolder(path("made"), 0700).error().code, EEXIST);
    EXPECT_EQ(createFolder(path("link-to-folder"), 0700).error().code, EEXIST);

    ASSERT_FALSE(setPermissions(path("file"), 0400, FollowLinks::Yes).isError());
    // The file is at 0400 from the line before, and after this call it is expected at 0600.
    ASSERT_FALSE(addPermissions(path("file"), 0400, 0600).isError());
    EXPECT_EQ(entryStatus(path("file"), FollowLinks::No).value().mode, 0600u);
    // A link's own bits cannot be changed, and its target is left alone.
    EXPECT_TRUE(addPermissions(path("link-to-file"), 0, 0700).isError());
    EXPECT_EQ(entryStatus(path("file"), FollowLinks::No).value().mode, 0600u);

    ASSERT_FALSE(removeFolder(path("folder")).isError());
    EXPECT_FALSE(exists(path("folder")));
    writeFile(path("made/inside"), "");
    // removeFolder only removes an empty folder: once "inside" is written, it fails with
    // ENOTEMPTY.
    EXPECT_EQ(removeFolder(path("made")).error().code, ENOTEMPTY);
    // removeFile deletes the dangling link itself.
    ASSERT_FALSE(removeFile(path("dangling")).isError());
    EXPECT_FALSE(exists(path("dangling")));
}

TEST_F(FileSystemTest, ExecutableFilesOnly)
{
    // The fixture file is expected not to be executable. With 0700 it is, also through its link. A
    // folder is not an executable file, although it has 0700.
    EXPECT_FALSE(isExecutableFile(path("file")));
    ASSERT_FALSE(setPermissions(path("file"), 0700, FollowLinks::Yes).isError());
    EXPECT_TRUE(isExecutableFile(path("file")));
    EXPECT_TRUE(isExecutableFile(path("link-to-file")));
    EXPECT_FALSE(isExecutableFile(path("folder")));
    EXPECT_FALSE(isExecutableFile(path("missing")));
}

} // namespace
