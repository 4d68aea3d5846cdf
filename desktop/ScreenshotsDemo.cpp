/*
 * Creates the KeyLink demo files through a session opened on the folder; on failure it prints the
 * file the creator named to standard error and returns false.
 */
#include "desktop/ScreenshotsDemo.h"

#include "cli/DocumentSession.h"
#include "cli/KeyLinkCommands.h"
#include "engine/DocumentResult.h"

#include <cstdio>

namespace devadire::desktop {

bool CreateDemoTree(const std::string& folder, const SecretString (&passwords)[4])
{
    cli::DocumentSession session({}, cli::ExistingFile(folder));
    std::string failed;
    if (cli::CreateKeyLinkDemo(session, folder, passwords, failed) != DocumentResult::OK) {
        std::fprintf(stderr, "devadire-screenshots: cannot create the demo file %s\n", failed.c_str());
        return false;
    }
    return true;
}

} // namespace devadire::desktop
