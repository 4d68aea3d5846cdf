/*
 * Builds the four per-user names that the program and the shell tool share. Two are lock files in
 * the runtime folder ending in .lock; the shared memory and semaphore names start with a slash, as
 * POSIX names need. An empty tag gives the current user's names.
 */
#include "desktop/SessionObjects.h"

#include "platform/InterProcess.h"

namespace devadire::desktop {

SessionObjects SessionObjects::ForCurrentUser()
{
    return Tagged({});
}

SessionObjects SessionObjects::Tagged(const std::string& tag)
{
    const std::string folder = platform::runtimeFolder() + "/";
    SessionObjects objects;
    objects.instanceLock = folder + platform::perUserName("DevadireIIAlreadyActiveMap") + tag + ".lock";
    objects.handOverLock = folder + platform::perUserName("DevadireShellHandOver") + tag + ".lock";
    objects.handOverBlock = "/" + platform::perUserName("DevadireFileMapping") + tag;
    objects.handOverEvent = "/" + platform::perUserName("DevadireSyncEvent") + tag;
    return objects;
}

} // namespace devadire::desktop
