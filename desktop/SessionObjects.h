#pragma once

#include <string>

namespace devadire::desktop {

// The objects that instances of the program and the shell tool share within one user's desktop
// session: the instance marker, the hand-over block and its event.
struct SessionObjects
{
    // A file held with an exclusive flock while an instance runs.
    std::string instanceLock;
    // A file held while a shell tool hands over, so that two hand-overs never mix their blocks.
    std::string handOverLock;
    // The shared memory object of the hand-over block.
    std::string handOverBlock;
    // The named semaphore the program sets once it has taken the block (or declined to run).
    std::string handOverEvent;

    // Under platform::runtimeFolder(), named after the original objects with the user id appended.
    static SessionObjects ForCurrentUser();
    // The same names with `tag` appended, for tests that must not meet a running program.
    static SessionObjects Tagged(const std::string& tag);
};

} // namespace devadire::desktop
