/*
 * Tests the process primitives: an exclusive file lock, a named shared-memory block and a named
 * event. Two of the tests fork a child process to show that the lock and the event behave
 * correctly across processes. Names get a per-user prefix and the process id, so parallel runs do
 * not collide.
 */
#include "platform/InterProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace devadire;
using namespace devadire::platform;

namespace {

std::string uniqueName(const char* base)
{
    return perUserName(base) + "-" + std::to_string(getpid());
}

std::string lockPath()
{
    return testing::TempDir() + uniqueName("instance") + ".lock";
}

} // namespace

TEST(InterProcess, SecondLockIsRefusedUntilTheFirstGoes)
{
    const std::string path = lockPath();
    {
        // The second acquire comes from the same process and is still refused, so holding the lock
        // excludes even its owner.
        auto first = FileLock::acquire(path, FileLock::Wait::No);
        ASSERT_FALSE(first.isError()) << first.error().message;
        auto second = FileLock::acquire(path, FileLock::Wait::No);
        ASSERT_TRUE(second.isError());
        EXPECT_EQ(second.error().code, EWOULDBLOCK);
    }
    auto again = FileLock::acquire(path, FileLock::Wait::No);
    EXPECT_FALSE(again.isError());
    ::unlink(path.c_str());
}

TEST(InterProcess, LockOfACrashedProcessNeverBlocks)
{
    const std::string path = lockPath();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto held = FileLock::acquire(path, FileLock::Wait::No);
        // `held` is still alive, so the process dies while the lock is taken.
        std::abort(); // dies holding the lock; the file stays behind
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // This confirms that the child died from a signal and did not exit normally. The lock is then
    // free even though its file is still on disk.
    ASSERT_TRUE(WIFSIGNALED(status));
    auto lock = FileLock::acquire(path, FileLock::Wait::No);
    EXPECT_FALSE(lock.isError()) << lock.error().message;
    ::unlink(path.c_str());
}

TEST(InterProcess, SharedBlockRoundTripAndLimits)
{
    // POSIX shared-memory names begin with a slash.
    const std::string name = "/" + uniqueName("block");
    ASSERT_FALSE(writeSharedBlock(name, {1, 2, 3}).isError());
    // A second writer replaces a left-over block.
    ASSERT_FALSE(writeSharedBlock(name, {4, 5, 6, 7}).isError());
    auto read = readSharedBlock(name, 16);
    ASSERT_FALSE(read.isError());
    EXPECT_EQ(read.value(), (std::vector<uint8_t>{4, 5, 6, 7}));
    // A limit of 3 bytes is smaller than the 4 bytes stored, so the read fails with EFBIG and
    // returns no truncated copy.
    auto tooLarge = readSharedBlock(name, 3);
    ASSERT_TRUE(tooLarge.isError());
    EXPECT_EQ(tooLarge.error().code, EFBIG);
    removeSharedBlock(name);
    auto gone = readSharedBlock(name, 16);
    ASSERT_TRUE(gone.isError());
    EXPECT_EQ(gone.error().code, ENOENT);
}

TEST(InterProcess, EventIsSetByAnotherProcess)
{
    const std::string name = "/" + uniqueName("event");
    auto event = NamedEvent::create(name);
    ASSERT_FALSE(event.isError()) << event.error().message;
    // Nothing has set the event yet, so a short wait times out.
    EXPECT_FALSE(event.value().wait(10));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto opened = NamedEvent::open(name);
        // _exit ends the forked copy without running the test framework's exit handlers; exit
        // status 1 reports an open or set failure.
        _exit(opened.isError() || opened.value().set().isError() ? 1 : 0);
    }
    EXPECT_TRUE(event.value().wait(5000));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    NamedEvent::remove(name);
    // Once removed, the name can no longer be opened.
    EXPECT_TRUE(NamedEvent::open(name).isError());
}
