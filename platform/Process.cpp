/*
 * Starts other programs with posix_spawn and runs functions in forked children. A program either
 * waits for its child or detaches it. splitCommandLine turns a command line into words. It honours
 * single and double quotes, and it finds unquoted program paths that contain blanks by testing
 * runs of words against the file system. Detached children spawned here are kept in a list under a
 * mutex. Each later start or reapFinishedProcesses collects the ones that ended, so they do not
 * stay as zombies.
 */
#include "platform/Process.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace devadire::platform {

namespace {

// The pids of detached spawned children not yet collected. They are only touched while
// s_detachedMutex is held.
std::mutex s_detachedMutex;
std::vector<pid_t> s_detached;

// `text` is the word with quotes removed. rawStart and rawEnd delimit its raw form in the line, so
// adjacent words can be cut out again with the blanks between them.
struct Word
{
    std::string text;
    size_t rawStart = 0;
    size_t rawEnd = 0;
    bool quoted = false;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits on spaces and tabs outside quotes. Quoted and unquoted parts that touch join into one
// word, so a'b c'd gives "ab cd".
std::vector<Word> tokenize(const std::string& line)
{
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        Word word;
        word.rawStart = i;
        while (i < line.size() && !isBlank(line[i])) {
            char c = line[i];
            // A single-quoted part is taken literally. An unclosed quote runs to the end of the
            // line.
            if (c == '\'') {
                word.quoted = true;
                size_t close = line.find('\'', i + 1);
                if (close == std::string::npos)
                    close = line.size();
                word.text.append(line, i + 1, close - i - 1);
                i = std::min(close + 1, line.size());
            } else if (c == '"') {
                word.quoted = true;
                ++i;
                while (i < line.size() && line[i] != '"') {
                    if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                        ++i;
                    word.text += line[i];
                    ++i;
                }
                if (i < line.size())
                    ++i; // closing quote
            } else {
                word.text += c;
                ++i;
            }
        }
        word.rawEnd = i;
        words.push_back(std::move(word));
    }
    return words;
}

void reapLocked()
{
    s_detached.erase(std::remove_if(s_detached.begin(), s_detached.end(),
                                    [](pid_t pid) {
                                        pid_t done = ::waitpid(pid, nullptr, WNOHANG);
                                        // A pid is dropped when waitpid has just collected it, or
                                        // when it is no longer a child of this process (ECHILD).
                                        // The caller must hold s_detachedMutex.
                                        return done == pid || (done < 0 && errno == ECHILD);
                                    }),
                     s_detached.end());
}

} // namespace

ProcessResult startProcess(const std::string& executable, const std::vector<std::string>& arguments, ProcessWait wait)
{
    ProcessResult result;
    if (executable.empty()) {
        result.errorText = "no program to start";
        return result;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    // The child starts with no blocked signals, and these signals reset to their default actions,
    // so an ignored or blocked state here does not carry over into it.
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    // A detached child gets its own session where the platform offers the flag.
    if (wait == ProcessWait::Detach)
        flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = -1;
    // A name without '/' is searched in PATH. A name with '/' is used as the path.
    int failed = executable.find('/') == std::string::npos
        ? ::posix_spawnp(&pid, executable.c_str(), nullptr, &attributes, argv.data(), environ)
        : ::posix_spawn(&pid, executable.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        result.errorText = "cannot start " + executable + ": " + std::strerror(failed);
        return result;
    }
    result.started = true;

    // A detached pid is recorded for later collection. Each start also collects earlier ones that
    // have finished.
    if (wait == ProcessWait::Detach) {
        std::lock_guard<std::mutex> guard(s_detachedMutex);
        reapLocked();
        s_detached.push_back(pid);
        return result;
    }
    int status = 0;
    // EINTR is retried. Any other failure means the child can no longer be waited for, and
    // exitStatus keeps its default.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return result; // someone else reaped it; it did run
    }
    // exitStatus is set only for a normal exit, not when a signal ended the child.
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    return result;
}

std::vector<std::string> splitCommandLine(const std::string& commandLine)
{
    std::vector<Word> words = tokenize(commandLine);
    std::vector<std::string> result;
    size_t first = 1;
    // Example: "/opt/My App/run -x" with no "/opt/My" on disk tries "/opt/My App/run". When that
    // is executable it becomes the program, and "-x" the only argument. The search stops at the
    // first quoted word.
    if (!words.empty() && !words[0].quoted && !exists(words[0].text)) {
        // An unquoted program path with blanks: the shortest run of words naming a program.
        for (size_t last = 1; last < words.size() && !words[last].quoted; ++last) {
            std::string candidate = commandLine.substr(words[0].rawStart, words[last].rawEnd - words[0].rawStart);
            if (isExecutableFile(candidate)) {
                result.push_back(candidate);
                first = last + 1;
                break;
            }
        }
    }
    // When no run matched, the first word stands as the program, unquoted, and the rest follow as
    // arguments.
    if (result.empty() && !words.empty())
        result.push_back(words[0].text);
    for (size_t i = first; i < words.size(); ++i)
        result.push_back(std::move(words[i].text));
    return result;
}

ProcessResult runCommandLine(const std::string& commandLine, ProcessWait wait)
{
    std::vector<std::string> words = splitCommandLine(commandLine);
    if (words.empty()) {
        ProcessResult result;
        result.errorText = "empty command line";
        return result;
    }
    std::string executable = words.front();
    words.erase(words.begin());
    return startProcess(executable, words, wait);
}

bool runInChildProcess(const std::function<void()>& work, ProcessWait wait)
{
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The child's standard streams go to /dev/null. If /dev/null cannot be opened, they stay
        // as inherited.
        int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (nothing >= 0) {
            for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                (void)::dup2(nothing, stream);
        }
        // The middle child exits at once, so the parent's waitpid below returns quickly. The
        // grandchild, in its own session, does the work and is not the parent's child. _exit skips
        // exit handlers and stdio flushing copied from the parent.
        if (wait == ProcessWait::Detach) {
            ::setsid();
            if (::fork() != 0)
                ::_exit(0); // the grandchild is reparented and does the work
        }
        work();
        ::_exit(0);
    }
    int status = 0;
    // True means only that the fork worked; the work's outcome and exit status are not reported.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return true;
}

void reapFinishedProcesses()
{
    std::lock_guard<std::mutex> guard(s_detachedMutex);
    reapLocked();
}

} // namespace devadire::platform
