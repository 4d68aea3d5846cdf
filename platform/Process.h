#pragma once

#include <functional>
#include <string>
#include <vector>

namespace devadire::platform {

enum class ProcessWait {
    Detach, // start it and return; the child is reaped later (and runs in its own session)
    UntilExit, // start it and wait until it has ended
};

// What starting a program came to. `started` carries the meaning of the old shell call's
// "result above 32": the program was found and is running (or ran).
struct ProcessResult
{
    bool started = false;
    std::string errorText; // why it could not be started; empty when it started
    int exitStatus = -1; // with ProcessWait::UntilExit: its exit code, -1 when a signal ended it
};

// Starts `executable` with `arguments` (argv[1]...) through posix_spawn, inheriting the
// environment and the standard streams, with the signal mask cleared and common signals at
// their default action. An executable without '/' is looked up in PATH.
ProcessResult startProcess(const std::string& executable, const std::vector<std::string>& arguments, ProcessWait wait);

// Splits a stored command line into the executable and its arguments:
// - blanks (space, tab) outside quotes separate words;
// - '...' keeps everything up to the next ' literally;
// - "..." keeps everything literally except \" and \\, which give " and \;
// - outside quotes a backslash is an ordinary character.
// When the line does not start with a quote and its first word is not an existing file, the
// shortest run of words that names an executable regular file is taken as the executable, so
// "/opt/Devadire II/Wiper /tmp/VII_1 /noreq" finds "/opt/Devadire II/Wiper".
// An unterminated quote runs to the end of the line. An empty line gives no words.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// splitCommandLine, then startProcess. An empty command line is not started.
ProcessResult runCommandLine(const std::string& commandLine, ProcessWait wait);

// Runs `work` in a child process of this program, with its standard streams on /dev/null so that
// nobody waiting for this program's output waits for the child too. With ProcessWait::Detach the
// child runs in its own session and is reparented at once, never becoming a zombie of the caller;
// with UntilExit the call returns when `work` is done. The child ends when `work` returns,
// without running this program's exit handlers. False when no child could be made (`work` has
// not run). Only async-signal-safe code is sound in the child of a program with threads: call it
// before starting any.
bool runInChildProcess(const std::function<void()>& work, ProcessWait wait);

// Collects detached children that have ended, so that they do not linger as zombies. Called by
// startProcess as well; the front end may call it from its idle handler.
void reapFinishedProcesses();

} // namespace devadire::platform
