/*
 * Installs a shared handler for SIGINT, SIGTERM and SIGHUP while at least one InterruptGuard
 * lives. The handler only records the first interrupt in a flag, and interruptRequested lets the
 * program poll that flag.
 */
#include "platform/Interrupt.h"

#include <csignal>
#include <unistd.h>

namespace devadire::platform {

namespace {

constexpr int GUARDED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Set by the handler and never cleared, so the answer stays true after the guards are gone.
// g_depth counts the live guards. g_previous holds the prior actions in the order of
// GUARDED_SIGNALS.
volatile sig_atomic_t g_requested = 0;
int g_depth = 0;
struct sigaction g_previous[3];

void onInterrupt(int signalNumber)
{
    // The handler runs with its own signal blocked, so the re-raised signal with its default
    // action arrives when the handler returns.
    if (g_requested) {
        // The second time: the user insists.
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }
    g_requested = 1;
    const char text[] = "\nInterrupted: finishing the current step and shredding the working folder "
                        "(interrupt again to stop at once).\n";
    (void)!::write(STDERR_FILENO, text, sizeof text - 1);
}

} // namespace

InterruptGuard::InterruptGuard()
{
    // Only the first of nested guards installs the handler.
    if (g_depth++ > 0)
        return;
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking read returns EINTR
    for (size_t index = 0; index < 3; ++index)
        ::sigaction(GUARDED_SIGNALS[index], &action, &g_previous[index]);
}

InterruptGuard::~InterruptGuard()
{
    // Only the last guard to go puts back the actions saved by the first.
    if (--g_depth > 0)
        return;
    for (size_t index = 0; index < 3; ++index)
        ::sigaction(GUARDED_SIGNALS[index], &g_previous[index], nullptr);
}

bool interruptRequested()
{
    return g_requested != 0;
}

} // namespace devadire::platform
