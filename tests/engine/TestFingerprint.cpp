/*
 * Pins down ComputeFingerprint as a SHA-1 over names and contents. A file hashes its own name
 * followed by its bytes. A folder hashes, for each entry in byte order of names, the entry's name
 * and then its content, walking subfolders in place and skipping links. Missing paths must fail,
 * and FingerprintDisplay prints the 20 digest bytes as hex on two lines.
 */
#include "engine/Fingerprint.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace devadire;
using namespace devadire::test;

namespace {

Sha1Digest sha1(const std::string& bytes)
{
    // Reference digests are computed over the exact byte string the fingerprint is expected to
    // cover.
    return CSha1::Hash(bytes);
}

} // namespace

TEST(Fingerprint, FileIsNameThenContent)
{
    TempFolder folder;
    writeFile(folder.file("x"), "");
    // An empty file adds nothing after its name, so the digest covers "x" alone.
    EXPECT_EQ(ComputeFingerprint(folder.file("x")), sha1("x"));
    writeFile(folder.file("notes.txt"), "content");
    EXPECT_EQ(ComputeFingerprint(folder.file("notes.txt")), sha1("notes.txtcontent"));

    // A rename changes it; a move under the same name does not.
    ASSERT_EQ(::mkdir(folder.file("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::rename(folder.file("notes.txt").c_str(), folder.file("elsewhere/notes.txt").c_str()), 0);
    EXPECT_EQ(ComputeFingerprint(folder.file("elsewhere/notes.txt")), sha1("notes.txtcontent"));
    ASSERT_EQ(::rename(folder.file("elsewhere/notes.txt").c_str(), folder.file("elsewhere/other.txt").c_str()), 0);
    // Only the last path component is hashed, so the new name changes the digest even though the
    // content is the same.
    EXPECT_NE(ComputeFingerprint(folder.file("elsewhere/other.txt")), sha1("notes.txtcontent"));
}

TEST(Fingerprint, FolderWalksNamesInByteOrder)
{
    TempFolder folder;
    std::string top = folder.file("top");
    ASSERT_EQ(::mkdir(top.c_str(), 0700), 0);
    EXPECT_EQ(ComputeFingerprint(top), sha1("")) << "an empty folder is the empty message";
    ASSERT_EQ(::mkdir((top + "/a").c_str(), 0700), 0);
    // A trailing slash changes nothing. An empty subfolder contributes its name only.
    EXPECT_EQ(ComputeFingerprint(top + "/"), sha1("a"));
    writeFile(top + "/b.txt", "BB");
    writeFile(top + "/a/inner", "I");
    writeFile(top + "/Z", "zz"); // 'Z' sorts before 'a'
    // Folder a's contents, "innerI", come straight after its name and before the next sibling,
    // b.txt.
    EXPECT_EQ(ComputeFingerprint(top),
              sha1("Zzz"
                   "a"
                   "innerI"
                   "b.txtBB"));
    // A link adds nothing and is not followed.
    ASSERT_EQ(::symlink("/etc/hostname", (top + "/link").c_str()), 0);
    EXPECT_EQ(ComputeFingerprint(top),
              sha1("Zzz"
                   "a"
                   "innerI"
                   "b.txtBB"));
}

TEST(Fingerprint, MissingPathsFail)
{
    TempFolder folder;
    // An empty path fails just as a missing file does.
    EXPECT_FALSE(ComputeFingerprint(""));
    EXPECT_FALSE(ComputeFingerprint(folder.file("missing")));
}

TEST(Fingerprint, DisplayIsTwoLinesOfTenBytes)
{
    Sha1Digest digest = sha1("abc");
    // The 20 digest bytes are printed in uppercase hex, ten per line, separated by spaces, with
    // CRLF between the lines.
    EXPECT_EQ(FingerprintDisplay(digest), "A9 99 3E 36 47 06 81 6A BA 3E\r\n25 71 78 50 C2 6C 9C D0 D8 9D");
}
