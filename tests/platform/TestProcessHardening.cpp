#include "platform/ProcessHardening.h"
#include "platform/Wipe.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace devadire;

namespace {

// In a child, so that the test program itself keeps its settings.
TEST(ProcessHardening, DisablingCoreDumpsClearsDumpableAndTheCoreLimit)
{
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool done = platform::disableCoreDumps();
        struct rlimit limit
        {
        };
        bool limited = ::getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_cur == 0 && limit.rlim_max == 0;
        ::_exit(done && limited && ::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProcessHardening, LockingSecretMemoryNeverFails)
{
    // Within the limit, beyond any unprivileged limit, and nothing at all.
    SecretString password(std::string(100, 'p'));
    std::vector<char> large(8 << 20, 'x');
    platform::lockSecretMemory(large.data(), large.size());
    platform::lockSecretMemory(nullptr, 0);
    EXPECT_EQ(password.str(), std::string(100, 'p'));
}

} // namespace
