/*
 * Tests copying files into a work folder with ImportIntoFolder and copying a work folder back out
 * with ExportFolder, all on a small tree that Sources builds in a temporary folder. Each test
 * builds its own Sources, imports, then checks counts, contents, kept modification times and
 * cleared write bits. Symbolic links are skipped, not followed. Import must refuse name clashes,
 * missing sources and "/" before copying anything. Export must refuse existing files unless
 * overwrite is set, must not write through a link at the destination, and must leave no
 * ".devadire-" files behind.
 */
#include "document/WorkFolderFiles.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace devadire;
using namespace devadire::test;

namespace {

// Uses lstat, so a symbolic link counts as present even when its target is gone; the link checks
// rely on this.
bool present(const std::string& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0;
}

// src/notes.txt (read-only, old times), src/deep/inner.bin, src/deep/link -> outside, loose.txt
struct Sources
{
    // The link points at a file outside src, so a copy that followed it would bring in "not to be
    // copied". utimensat takes access time first, then modification time, so notes.txt gets
    // modification time 1300000000, which the tests look for later.
    Sources()
    {
        EXPECT_EQ(::mkdir(root.file("src").c_str(), 0755), 0);
        EXPECT_EQ(::mkdir(root.file("src/deep").c_str(), 0755), 0);
        writeFile(root.file("src/notes.txt"), "notes");
        writeFile(root.file("src/deep/inner.bin"), std::string(3000, '\x7f'));
        writeFile(root.file("outside"), "not to be copied");
        EXPECT_EQ(::symlink(root.file("outside").c_str(), root.file("src/deep/link").c_str()), 0);
        struct timespec times[2] = {{1200000000, 0}, {1300000000, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, root.file("src/notes.txt").c_str(), times, 0), 0);
        EXPECT_EQ(::chmod(root.file("src/notes.txt").c_str(), 0444), 0);
        writeFile(root.file("loose.txt"), "loose");
    }
    TempFolder root;
};

} // namespace

// Three files: notes.txt (5 bytes), inner.bin (3000 bytes) and loose.txt (5 bytes). The link is
// the one skipped entry. The trailing slash on "src/" still gives work/src, and notes.txt keeps
// its modification time with no write bits.
TEST(WorkFolderFiles, ImportCopiesFilesAndFoldersWithoutFollowingLinks)
{
    Sources sources;
    TempFolder work;
    auto copied = ImportIntoFolder({sources.root.file("src/"), sources.root.file("loose.txt")}, work.path());
    ASSERT_FALSE(copied.isError()) << copied.error().message;
    EXPECT_EQ(copied.value().files, 3u);
    EXPECT_EQ(copied.value().bytes, 5u + 3000u + 5u);
    ASSERT_EQ(copied.value().skipped.size(), 1u);
    EXPECT_FALSE(present(work.file("src/deep/link")));
    EXPECT_EQ(readFile(work.file("src/deep/inner.bin")), std::string(3000, '\x7f'));
    EXPECT_EQ(readFile(work.file("loose.txt")), "loose");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(work.file("src/notes.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1300000000);
    EXPECT_EQ(st.st_mode & 0222, 0u);
}

// The first case names loose.txt twice, from two folders. The call fails and src, listed before
// the clash, is not in the work folder, so clashes are checked before any copy. The second case
// shows that a file already in the work folder also counts as a clash and is left as it was.
TEST(WorkFolderFiles, ImportRefusesNameClashesBeforeCopyingAnything)
{
    Sources sources;
    TempFolder other;
    writeFile(other.file("loose.txt"), "a second file of the same name");
    {
        TempFolder work;
        auto twice = ImportIntoFolder(
            {sources.root.file("src"), sources.root.file("loose.txt"), other.file("loose.txt")}, work.path());
        EXPECT_TRUE(twice.isError());
        EXPECT_FALSE(present(work.file("src")));
    }
    {
        TempFolder work;
        writeFile(work.file("loose.txt"), "there first");
        auto clash = ImportIntoFolder({sources.root.file("loose.txt")}, work.path());
        EXPECT_TRUE(clash.isError());
        EXPECT_EQ(readFile(work.file("loose.txt")), "there first");
    }
    TempFolder work;
    EXPECT_TRUE(ImportIntoFolder({sources.root.file("missing")}, work.path()).isError());
    EXPECT_TRUE(ImportIntoFolder({"/"}, work.path()).isError());
}

TEST(WorkFolderFiles, ExportRestoresTheTreeAndNeverReplacesUnasked)
{
    Sources sources;
    TempFolder work;
    ASSERT_FALSE(ImportIntoFolder({sources.root.file("src")}, work.path()).isError());
    TempFolder out;
    std::string destination = out.file("restored");
    auto exported = ExportFolder(work.path(), destination);
    ASSERT_FALSE(exported.isError()) << exported.error().message;
    // Only the two files under src were imported here, so loose.txt is not counted.
    EXPECT_EQ(exported.value().files, 2u);
    EXPECT_EQ(readFile(destination + "/src/notes.txt"), "notes");
    struct stat st
    {
    };
    ASSERT_EQ(::stat((destination + "/src/notes.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1300000000);
    EXPECT_EQ(st.st_mode & 0222, 0u);

    // A second export meets the files: nothing is written, not even the files that are missing.
    ASSERT_EQ(::unlink((destination + "/src/deep/inner.bin").c_str()), 0);
    // The export fails even though inner.bin is missing, and inner.bin is not written again: an
    // existing file anywhere stops the whole export.
    EXPECT_TRUE(ExportFolder(work.path(), destination).isError());
    EXPECT_FALSE(present(destination + "/src/deep/inner.bin"));

    // Asked to, it replaces them; no temporary file is left beside them.
    ASSERT_EQ(::chmod((destination + "/src/notes.txt").c_str(), 0644), 0);
    // notes.txt came out read-only, which is why the write bits are restored just before it is
    // edited.
    writeFile(destination + "/src/notes.txt", "edited since");
    ExportOptions overwrite;
    overwrite.overwrite = true;
    ASSERT_FALSE(ExportFolder(work.path(), destination, overwrite).isError());
    EXPECT_EQ(readFile(destination + "/src/notes.txt"), "notes");
    EXPECT_EQ(readFile(destination + "/src/deep/inner.bin"), std::string(3000, '\x7f'));
    auto leftovers = 0;
    // The rfind call with position 0 tests whether a name starts with ".devadire-"; each match
    // counts as a leftover.
    for (const char* folder : {"/src", "/src/deep"}) {
        std::string listing = destination + folder;
        DIR* dir = ::opendir(listing.c_str());
        ASSERT_NE(dir, nullptr);
        while (auto* entry = ::readdir(dir))
            leftovers += std::string(entry->d_name).rfind(".devadire-", 0) == 0;
        ::closedir(dir);
    }
    EXPECT_EQ(leftovers, 0);
}

TEST(WorkFolderFiles, ExportDoesNotWriteThroughALinkAtTheDestination)
{
    Sources sources;
    TempFolder work;
    ASSERT_FALSE(ImportIntoFolder({sources.root.file("src")}, work.path()).isError());
    TempFolder out;
    TempFolder elsewhere;
    // out/src is a link to another folder, so an export that followed it would put notes.txt in
    // elsewhere even with overwrite set.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), out.file("src").c_str()), 0);
    ExportOptions overwrite;
    overwrite.overwrite = true;
    EXPECT_TRUE(ExportFolder(work.path(), out.path(), overwrite).isError());
    EXPECT_FALSE(present(elsewhere.file("notes.txt")));
}
