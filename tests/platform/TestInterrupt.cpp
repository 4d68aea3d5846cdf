#include "platform/Interrupt.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace devadire::platform;

// Each case runs in a child, since the interrupt state belongs to the whole process.
TEST(InterruptGuard, FirstInterruptIsNotedSecondEndsTheProgram)
{
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction before
        {
        };
        ::sigaction(SIGTERM, nullptr, &before);
        {
            InterruptGuard guard;
            InterruptGuard nested;
            if (interruptRequested())
                ::_exit(10);
            ::raise(SIGTERM);
            if (!interruptRequested())
                ::_exit(11);
        }
        struct sigaction after
        {
        };
        ::sigaction(SIGTERM, nullptr, &after);
        if (after.sa_handler != before.sa_handler)
            ::_exit(12);
        InterruptGuard again;
        ::raise(SIGINT); // the second interrupt: the program ends by the signal
        ::_exit(13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
}
