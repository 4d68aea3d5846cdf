/*
 * Tests ExclusiveFileLock::acquire, which takes a path and a time to wait. A second acquire on a
 * locked file fails after its wait, with a message naming the file and mentioning another program,
 * and succeeds once the first lock is released. A lock is taken on whatever file the path names
 * now, even after a rename replaced the locked one. A missing target is created and reported
 * through createdTarget, and a FIFO or folder is refused without waiting.
 */
#include "platform/FileLock.h"
#include "platform/FileSystem.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace devadire;
using namespace devadire::platform;
using devadire::test::TempFolder;
using devadire::test::writeFile;
using namespace std::chrono_literals;

namespace {

TEST(FileLock, ASecondWriterWaitsBrieflyThenFailsNamingTheFile)
{
    TempFolder temp;
    writeFile(temp.file("target"), "content");
    auto first = ExclusiveFileLock::acquire(temp.file("target"), 0ms);
    ASSERT_FALSE(first.isError()) << first.error().message;
    // The target was written beforehand, so the lock reports that it did not create it.
    EXPECT_FALSE(first.value().createdTarget());

    // 120ms bounds how long this call waits while the first lock is still held before it gives up.
    auto second = ExclusiveFileLock::acquire(temp.file("target"), 120ms);
    ASSERT_TRUE(second.isError());
    EXPECT_NE(second.error().message.find(temp.file("target")), std::string::npos);
    EXPECT_NE(second.error().message.find("another program"), std::string::npos);

    first.value().release();
    EXPECT_FALSE(ExclusiveFileLock::acquire(temp.file("target"), 0ms).isError());
}

TEST(FileLock, LocksTheFileThatReplacedTheLockedOne)
{
    TempFolder temp;
    writeFile(temp.file("target"), "old");
    auto first = ExclusiveFileLock::acquire(temp.file("target"), 0ms);
    ASSERT_FALSE(first.isError());
    // The first writer's save renames a new file into place and lets go.
    writeFile(temp.file("new"), "new");
    // The rename puts a different file at the path while first still holds its lock on the old
    // one. The next acquire succeeds only because it locks the file the path names now.
    ASSERT_EQ(std::rename(temp.file("new").c_str(), temp.file("target").c_str()), 0);
    auto second = ExclusiveFileLock::acquire(temp.file("target"), 0ms);
    ASSERT_FALSE(second.isError()) << second.error().message;
    // A third writer must wait for the second, which holds the file that stands there now.
    EXPECT_TRUE(ExclusiveFileLock::acquire(temp.file("target"), 0ms).isError());
}

TEST(FileLock, CreatesAMissingTargetAndRefusesSpecialFilesWithoutBlocking)
{
    TempFolder temp;
    auto created = ExclusiveFileLock::acquire(temp.file("new"), 0ms);
    ASSERT_FALSE(created.isError());
    EXPECT_TRUE(created.value().createdTarget());
    EXPECT_TRUE(isRegularFile(temp.file("new")));

    // A FIFO with no writer could block an open. The zero wait and the error checked below show
    // the FIFO and the folder are refused, and the message names the path.
    ASSERT_EQ(::mkfifo(temp.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(temp.file("folder").c_str(), 0700), 0);
    for (const char* name : {"fifo", "folder"}) {
        SCOPED_TRACE(name);
        auto refused = ExclusiveFileLock::acquire(temp.file(name), 0ms);
        ASSERT_TRUE(refused.isError());
        EXPECT_NE(refused.error().message.find(temp.file(name)), std::string::npos);
    }
}

} // namespace
