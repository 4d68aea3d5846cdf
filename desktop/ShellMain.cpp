// devadire-shell: hands files from a file manager to a new instance of the application, as the
// shell side of the suite does: it writes the hand-over block, starts "devadire -Shell" and waits
// until the program has taken the block.

#include "app/Settings.h"
#include "desktop/HandOverBlock.h"
#include "desktop/SessionObjects.h"
#include "platform/InterProcess.h"
#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* USAGE = "usage: devadire-shell OPERATION PATH...\n"
                              "  OPERATION: encrypt | hide | open | new | restore-here | a code (103-110)\n";
// The program answers within this time unless it is stuck; a person may still be reading the
// "already running" question, so this is generous.
constexpr int WAIT_MILLISECONDS = 120000;

std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace devadire;
    using namespace devadire::desktop;
    if (argc < 2) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    HandOverBlock block;
    block.operation = ShellOperationFromName(argv[1]);
    if (block.operation == 0) {
        std::fprintf(stderr, "devadire-shell: unknown operation \"%s\"\n%s", argv[1], USAGE);
        return 2;
    }
    for (int index = 2; index < argc; ++index)
        block.paths.push_back(absolutePath(argv[index]));
    auto bytes = EncodeHandOverBlock(block);
    if (!bytes) {
        std::fprintf(stderr, "devadire-shell: %s\n", bytes.error().message.c_str());
        return 1;
    }

    const SessionObjects session = SessionObjects::ForCurrentUser();
    // One hand-over at a time: the block and the event have one name per user.
    auto turn = platform::FileLock::acquire(session.handOverLock, platform::FileLock::Wait::Yes);
    if (!turn) {
        std::fprintf(stderr, "devadire-shell: %s\n", turn.error().message.c_str());
        return 1;
    }
    auto event = platform::NamedEvent::create(session.handOverEvent);
    if (!event) {
        std::fprintf(stderr, "devadire-shell: %s\n", event.error().message.c_str());
        return 1;
    }
    if (auto written = platform::writeSharedBlock(session.handOverBlock, bytes.value()); !written) {
        std::fprintf(stderr, "devadire-shell: %s\n", written.error().message.c_str());
        platform::NamedEvent::remove(session.handOverEvent);
        return 1;
    }

    std::string program = ProgramFolder() + "devadire";
    platform::ProcessResult started = platform::startProcess(program, {"-Shell"}, platform::ProcessWait::Detach);
    int exitCode = 0;
    if (!started.started) {
        std::fprintf(stderr, "devadire-shell: %s: %s\n", program.c_str(), started.errorText.c_str());
        exitCode = 1;
    } else if (!event.value().wait(WAIT_MILLISECONDS)) {
        std::fprintf(stderr, "devadire-shell: the program did not take the files\n");
        exitCode = 1;
    }
    platform::removeSharedBlock(session.handOverBlock);
    platform::NamedEvent::remove(session.handOverEvent);
    return exitCode;
}
