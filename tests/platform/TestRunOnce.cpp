/*
 * Tests the run-once mechanism and the process helpers beneath it. Commands are stored as string
 * values under RUN_ONCE_KEY in a RegistryStore backed by a file in a TempFolder. RunOnceEntries
 * lists them, and ExecuteRunOnceEntries runs each one and deletes it, returning a RunOnceOutcome
 * that holds the entry and its ProcessResult. The other tests pin down splitCommandLine's quoting
 * rules, how startProcess and runCommandLine report a start and an exit, the text and location of
 * the autostart desktop entry, and how runInChildProcess sets up a child's streams.
 */
#include "platform/RunOnce.h"

#include "platform/File.h"
#include "platform/Process.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace devadire;
using namespace devadire::platform;
using devadire::test::TempFolder;

namespace {

// Reads up to 1 << 20 bytes. A read error yields the literal "<missing>", so a comparison fails
// with a readable value instead of stopping the test.
std::string readFile(const std::string& path)
{
    auto content = readWholeFile(path, 1 << 20);
    return content.isError() ? std::string("<missing>") : content.value();
}

// A shell script at `path` that writes its arguments, one per line, to `output`.
void writeRecorder(const std::string& path, const std::string& output)
{
    // The output path is placed inside single quotes, so it must not contain one. The redirect
    // applies to the whole loop, so the file holds exactly the arguments of the last run, one per
    // line.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << output << "'\n";
    ::chmod(path.c_str(), 0755);
}

TEST(RunOnce, EntriesRunOnceAndAreRemoved)
{
    TempFolder temporary;
    RegistryStore store(temporary.file("config"));
    const Hive CU = Hive::CurrentUser;
    const std::string output = temporary.file("out");
    // A program whose path holds a blank, written without quotes, as the guardian writes it.
    std::filesystem::create_directory(temporary.file("Devadire II"));
    writeRecorder(temporary.file("Devadire II/Wiper"), temporary.file("wiper-args"));

    ASSERT_FALSE(store.setString(CU, RUN_ONCE_KEY, "a-true", "/bin/true").isError());
    ASSERT_FALSE(store.setString(CU, RUN_ONCE_KEY, "b-echo", "/bin/sh -c 'echo done > " + output + "'").isError());
    ASSERT_FALSE(store.setInteger(CU, RUN_ONCE_KEY, "c-number", 1).isError());
    // A program that does not exist is still listed and still removed. Its outcome reports started
    // false, an error text naming the program and exitStatus -1.
    ASSERT_FALSE(store.setString(CU, RUN_ONCE_KEY, "d-missing", temporary.file("no-such-program x")).isError());
    ASSERT_FALSE(store
                     .setString(CU, RUN_ONCE_KEY, "DevadireDirectoryGuardian:VII_1",
                                temporary.file("Devadire II/Wiper ") + temporary.file("VII_1") + " /noreq")
                     .isError());
    ASSERT_FALSE(store.setString(Hive::LocalMachine, RUN_ONCE_KEY, "machine", "/bin/sh -c 'echo > " + output + "-lm'")
                     .isError());

    auto entries = RunOnceEntries(store, CU);
    ASSERT_FALSE(entries.isError());
    std::vector<std::string> names;
    for (const RunOnceEntry& entry : entries.value())
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a-true", "b-echo", "d-missing", "DevadireDirectoryGuardian:VII_1"}));

    auto outcomes = ExecuteRunOnceEntries(store, CU);
    ASSERT_FALSE(outcomes.isError());
    ASSERT_EQ(outcomes.value().size(), 4u);
    for (const RunOnceOutcome& outcome : outcomes.value()) {
        SCOPED_TRACE(outcome.entry.name);
        // Every entry except d-missing must start, exit with 0 and leave errorText empty.
        bool shouldStart = outcome.entry.name != "d-missing";
        EXPECT_EQ(outcome.process.started, shouldStart);
        EXPECT_EQ(outcome.process.errorText.empty(), shouldStart);
        EXPECT_EQ(outcome.process.exitStatus, shouldStart ? 0 : -1);
    }
    EXPECT_NE(outcomes.value()[2].process.errorText.find("no-such-program"), std::string::npos);
    EXPECT_EQ(readFile(output), "done\n");
    EXPECT_EQ(readFile(temporary.file("wiper-args")), temporary.file("VII_1") + "\n/noreq\n");

    // Every command is gone (the failed one too); integers and the other hive are left alone.
    EXPECT_TRUE(RunOnceEntries(store, CU).value().empty());
    EXPECT_EQ(store.valueNames(CU, RUN_ONCE_KEY).value(), std::vector<std::string>{"c-number"});
    EXPECT_EQ(RunOnceEntries(store, Hive::LocalMachine).value().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(output + "-lm"));

    std::filesystem::remove(output);
    auto again = ExecuteRunOnceEntries(store, CU);
    ASSERT_FALSE(again.isError());
    EXPECT_TRUE(again.value().empty());
    EXPECT_FALSE(std::filesystem::exists(output));
}

// A missing key is not an error: listing and executing both return empty on either hive.
TEST(RunOnce, NoKeyMeansNothingToRun)
{
    TempFolder temporary;
    RegistryStore store(temporary.file("config"));
    auto entries = RunOnceEntries(store, Hive::CurrentUser);
    ASSERT_FALSE(entries.isError());
    EXPECT_TRUE(entries.value().empty());
    auto outcomes = ExecuteRunOnceEntries(store, Hive::LocalMachine);
    ASSERT_FALSE(outcomes.isError());
    EXPECT_TRUE(outcomes.value().empty());
}

TEST(Process, SplitsCommandLines)
{
    struct Case
    {
        const char* line;
        std::vector<std::string> words;
    };
    // Single quotes keep text literally. Inside double quotes a backslash escapes a quote or a
    // backslash. Outside quotes a backslash stays as written, so "y\\z" keeps both backslashes and
    // the Windows-style paths survive. Pieces with no blank between them join into one word. An
    // unterminated quote runs to the end of the line. An empty or blank line gives no words.
    const Case cases[] = {
        {"/bin/sh -c 'echo > file'", {"/bin/sh", "-c", "echo > file"}},
        {"  \"a b\"\tc  ", {"a b", "c"}},
        {R"(x "q\"uote" "back\\slash" y\\z)", {"x", "q\"uote", "back\\slash", "y\\\\z"}},
        {R"(C:\Dir\Wiper.exe C:\Temp\VII_1 /noreq)", {R"(C:\Dir\Wiper.exe)", R"(C:\Temp\VII_1)", "/noreq"}},
        {"ab'c d'\"e f\"g", {"abc de fg"}},
        {"'unterminated quote", {"unterminated quote"}},
        {"\"unterminated \\", {"unterminated \\"}},
        {"", {}},
        {" \t ", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(splitCommandLine(test.line), test.words);
    }
}

TEST(Process, ReportsStartAndExit)
{
    ProcessResult exited = startProcess("/bin/sh", {"-c", "exit 3"}, ProcessWait::UntilExit);
    EXPECT_TRUE(exited.started);
    EXPECT_EQ(exited.exitStatus, 3);

    // A bare program name is found through the search path.
    ProcessResult fromPath = startProcess("true", {}, ProcessWait::UntilExit);
    EXPECT_TRUE(fromPath.started);
    EXPECT_EQ(fromPath.exitStatus, 0);

    ProcessResult missing = startProcess("/nonexistent/wiper", {"/tmp/x"}, ProcessWait::UntilExit);
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.errorText.find("/nonexistent/wiper"), std::string::npos);

    // A line of blanks names no program, so nothing is started.
    EXPECT_FALSE(runCommandLine("   ", ProcessWait::UntilExit).started);

    // Detach returns without waiting. reapFinishedProcesses then collects the finished child so it
    // does not linger after the test.
    ProcessResult detached = startProcess("/bin/true", {}, ProcessWait::Detach);
    EXPECT_TRUE(detached.started);
    reapFinishedProcesses();
}

TEST(RunOnce, AutostartEntryQuotesTheCommand)
{
    // The path is double-quoted because of its blank. Inside the quotes, "$" gains two backslashes
    // and a backslash becomes four. A "%" in an argument is doubled to "%%", and plain arguments
    // stay unquoted.
    std::string entry = RunOnceAutostartEntry("/opt/Devadire II/devadire$cli\\x", {"runonce", "100%", "plain"});
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
    EXPECT_NE(entry.find("\nExec=\"/opt/Devadire II/devadire\\\\$cli\\\\\\\\x\" runonce 100%% plain\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos);

    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(RunOnceAutostartPath(), "/xdg/autostart/devadire-runonce.desktop");
}

} // namespace

// For both wait modes, the child writes where its descriptor 1 points and whether its process id
// differs from the parent's. The parent then expects "/dev/null" and true.
TEST(ChildProcess, WorkRunsApartWithItsStreamsOnDevNull)
{
    TempFolder temp;
    const std::string report = temp.file("report");
    for (ProcessWait wait : {ProcessWait::UntilExit, ProcessWait::Detach}) {
        std::filesystem::remove(report);
        const pid_t parent = ::getpid();
        ASSERT_TRUE(runInChildProcess(
            [&] {
                // Where the standard output goes, and whether this is another process.
                char target[256] = {};
                // readlink does not add a terminating NUL. The zeroed buffer and the size minus
                // one keep target terminated.
                ssize_t length = ::readlink("/proc/self/fd/1", target, sizeof target - 1);
                // The report is written to ".part" and then renamed, so the parent's existence
                // check never sees a half-written file.
                std::ofstream(report + ".part") << (length > 0 ? target : "?") << ' ' << (::getpid() != parent);
                std::filesystem::rename(report + ".part", report);
            },
            wait));
        // With Detach the call can return before the child has written anything. The loop polls up
        // to 500 times at 10 ms, about 5 s.
        for (int tries = 0; tries < 500 && !std::filesystem::exists(report); ++tries)
            ::usleep(10000);
        std::ifstream in(report);
        std::string stream;
        bool apart = false;
        in >> stream >> apart;
        EXPECT_EQ(stream, "/dev/null");
        EXPECT_TRUE(apart);
    }
}
