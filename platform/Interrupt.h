#pragma once

namespace devadire::platform {

// While plain text of protected files sits in a working folder, an interrupt (Ctrl-C, SIGTERM,
// SIGHUP) must not end the program before the folder is shredded. While a guard exists, the first
// interrupt is only noted (and said on standard error); the program stops at its next safe point
// and cleans up. A second interrupt ends the program at once, as the user insists. Blocking reads
// return EINTR, so a password prompt gives up instead of waiting. Guards nest; the outermost
// restores the previous handlers.
class InterruptGuard
{
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// Whether an interrupt arrived while a guard existed.
bool interruptRequested();

} // namespace devadire::platform
