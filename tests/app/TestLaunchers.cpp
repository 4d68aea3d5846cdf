/*
 * Tests the launcher and help components. LauncherTest registers the standard components with a
 * temporary folder as program folder and installs small shell scripts there. Each script writes
 * its working folder and arguments to "<name>.out", and reading that file back shows how a
 * launcher found and started its program. When no program is found, the tests check which message
 * the launcher showed instead. HelpTest drives CHelpComponent with a recording viewer, checking
 * the file and topic it is asked to open and the built-in message for a missing file.
 */
#include "app/BuiltInTexts.h"
#include "app/CAppComponentManager.h"
#include "app/CHelpComponent.h"
#include "app/CLauncherComponent.h"
#include "app/LocalisedStrings.h"
#include "app/StandardComponents.h"
#include "platform/FileSystem.h"
#include "platform/ScriptedUserInterface.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace devadire;

namespace {

using Lines = std::vector<std::string>;

class LauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Expected messages come from GetString, so the active language is fixed to English first.
        SetActiveLanguage(Language::English);
        AddStandardComponents(manager, {LanguageCode{}, [this] { return folder.path(); }});
        manager.InitAll();
        manager.SetInitial(COMMAND_EXPLORER);
        // Waiting until exit means the script has written its output file before Send returns and
        // the test reads it.
        for (CommandId id : {COMMAND_VAULT, COMMAND_WIPER, COMMAND_DESKLOCK, COMMAND_QUIET_PAD})
            launcher(id).SetProcessWait(platform::ProcessWait::UntilExit);
    }

    CLauncherComponent& launcher(CommandId id) { return dynamic_cast<CLauncherComponent&>(*manager.Find(id)); }

    // A stand-in for a sibling program: it writes its working folder and its arguments, one a
    // line, to "<name>.out" in the program folder.
    void installProgram(const std::string& name, bool executable = true)
    {
        // pwd writes the first line and printf writes one "arg:" line per argument, so an argument
        // with spaces stays on one line; the output path sits in single quotes inside the script.
        const std::string script = "#!/bin/sh\n{ pwd; for argument in \"$@\"; do printf 'arg:%s\\n' \"$argument\"; "
                                   "done; } > '"
            + output(name) + "'\n";
        test::writeFile(folder.file(name), script);
        // Without executable, the file gets only owner read and write, which
        // OnlyExecutableFilesCount uses to show such a file is skipped.
        std::filesystem::permissions(folder.file(name),
                                     executable
                                         ? std::filesystem::perms::owner_all
                                         : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    std::string output(const std::string& name) const { return folder.file(name + ".out"); }

    // The working folder the program saw and its arguments.
    Lines run(const std::string& name) const
    {
        Lines lines;
        std::istringstream in(test::readFile(output(name)));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (!lines.empty())
            lines[0] = platform::resolvedPath(lines[0]);
        return lines;
    }

    std::string programFolder() const { return platform::resolvedPath(folder.path()); }

    uint32_t call(CommandId id, const std::string& text = {})
    {
        // An empty text is sent as a null pointer with length 0; the const_cast only fits Send's
        // non-const data parameter.
        return manager.Send(id, NOTIFY_CALLED, text.empty() ? nullptr : const_cast<char*>(text.data()),
                            static_cast<uint32_t>(text.size()));
    }

    test::TempFolder folder;
    platform::ScriptedUserInterface ui;
    CAppComponentManager manager{ui};
};

TEST_F(LauncherTest, VaultStartsInTheProgramFolderUnderTheNameWithoutExe)
{
    installProgram("vault");
    EXPECT_EQ(call(COMMAND_VAULT), 1u);
    // Only a file named vault exists, and it runs in the program folder with the single argument
    // -e. The launcher does not become active or take the front.
    EXPECT_EQ(run("vault"), (Lines{programFolder(), "arg:-e"}));
    EXPECT_TRUE(ui.messageBoxes().empty());
    EXPECT_FALSE(manager.Find(COMMAND_VAULT)->IsActive());
    EXPECT_EQ(manager.Current(), COMMAND_EXPLORER);
}

TEST_F(LauncherTest, DeskLockStartsUnderTheNameGivenWithoutArguments)
{
    installProgram("desklock.exe");
    installProgram("desklock"); // the name given wins
    EXPECT_EQ(call(COMMAND_DESKLOCK), 1u);
    // desklock.exe runs with no arguments, and the script named desklock never writes output.
    EXPECT_EQ(run("desklock.exe"), (Lines{programFolder()}));
    EXPECT_FALSE(platform::exists(output("desklock")));
}

TEST_F(LauncherTest, WiperGetsTheCallersParameterText)
{
    installProgram("wiper");
    const std::string parameters = "'/tmp/my folder' /noreq";
    EXPECT_EQ(call(COMMAND_WIPER, parameters), 1u);
    // The caller's text is split like shell words with the quotes removed, and the program runs in
    // the test's current folder, not the program folder.
    EXPECT_EQ(
        run("wiper"),
        (Lines{platform::resolvedPath(std::filesystem::current_path().string()), "arg:/tmp/my folder", "arg:/noreq"}));

    // A terminated text with its terminator counted is the same text.
    const char terminated[] = "/x";
    // sizeof counts the terminating zero, yet the program still gets the one argument /x.
    EXPECT_EQ(manager.Send(COMMAND_WIPER, NOTIFY_CALLED, const_cast<char*>(terminated), sizeof terminated), 1u);
    EXPECT_EQ(run("wiper").at(1), "arg:/x");
    EXPECT_EQ(run("wiper").size(), 2u);
}

TEST_F(LauncherTest, QuietPadOpensOnlyAnExistingFileBesideTheProgram)
{
    installProgram("qpad");
    test::writeFile(folder.file("readme.txt"), "hello");
    struct Case
    {
        const char* callerText;
        Lines arguments;
    };
    // A name is passed on as a full path inside the program folder only when that file exists; an
    // empty or missing name starts the program with no arguments.
    const Case cases[] = {
        {"", {}},
        {"readme.txt", {"arg:" + folder.path() + "/readme.txt"}},
        {"missing.txt", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callerText);
        EXPECT_EQ(call(COMMAND_QUIET_PAD, c.callerText), 1u);
        Lines expected{platform::resolvedPath(std::filesystem::current_path().string())};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(run("qpad"), expected);
    }
    EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(LauncherTest, MissingProgramsShowTheirMessages)
{
    struct Case
    {
        CommandId id;
        const char* executable;
        bool shown;
        platform::MessageIcon icon;
        const char* suffix;
    };
    // A missing vault is silent, while the others show text 1212 formatted with the executable
    // name. Only DeskLock adds an error icon and a fixed suffix.
    const Case cases[] = {
        {COMMAND_VAULT, "vault.exe", false, platform::MessageIcon::None, ""},
        {COMMAND_WIPER, "wiper.exe", true, platform::MessageIcon::None, ""},
        {COMMAND_DESKLOCK, "desklock.exe", true, platform::MessageIcon::Error, "\n\nSLKC0001"},
        {COMMAND_QUIET_PAD, "qpad.exe", true, platform::MessageIcon::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        ui.clearCalls();
        // A launch that finds no program answers 0.
        EXPECT_EQ(call(c.id), 0u);
        if (!c.shown) {
            EXPECT_TRUE(ui.messageBoxes().empty());
            continue;
        }
        const auto boxes = ui.messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        const auto& box = boxes[0];
        EXPECT_EQ(box.text, FormatString(GetString(1212), c.executable) + c.suffix);
        EXPECT_NE(box.text.find(c.executable), std::string::npos);
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
    }
}

TEST_F(LauncherTest, OnlyExecutableFilesCount)
{
    installProgram("qpad.exe", false);
    std::filesystem::create_directory(folder.file("qpad"));
    // The non-executable qpad.exe and the folder named qpad are both passed over, so the call
    // fails with one message and the script never runs.
    EXPECT_EQ(call(COMMAND_QUIET_PAD), 0u);
    EXPECT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_FALSE(platform::exists(output("qpad.exe")));
}

TEST(Launcher, WithoutAProgramFolderNothingIsLookedUpInThePath)
{
    platform::ScriptedUserInterface ui;
    SiblingProgram program = CLauncherComponent::QuietPadProgram();
    program.executable = "sh"; // exists in PATH
    // The folder function returns an empty path, so the launcher has no program folder, and even
    // sh, which is on the PATH, is not found.
    CLauncherComponent launcher(COMMAND_QUIET_PAD, "Quiet Pad", {}, program, [] { return std::string(); });
    launcher.SetProcessWait(platform::ProcessWait::UntilExit);
    // The launcher is not in a manager; its message box reaches ui through the current interface
    // set here and cleared right after.
    platform::setCurrentUserInterface(&ui);
    EXPECT_FALSE(launcher.Launch());
    platform::setCurrentUserInterface(nullptr);
    EXPECT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(CLauncherComponent::FindProgram("", "sh"), "");
}

class HelpTest : public ::testing::Test
{
protected:
    // The help component gets a German language code, which decides the built-in text compared
    // below.
    void SetUp() override { manager.Add(std::make_unique<CHelpComponent>(COMMAND_HELP, "Help", "help", language)); }

    CHelpComponent& help() { return dynamic_cast<CHelpComponent&>(*manager.Find(COMMAND_HELP)); }

    void record()
    {
        // The viewer records file#topic and returns viewerWorks, which the tests flip to make
        // opening fail.
        help().SetViewer([this](const std::string& file, const std::string& topic) {
            shown.push_back(file + "#" + topic);
            return viewerWorks;
        });
    }

    LanguageCode language{LANGUAGE_CODE_GERMAN, 0};
    test::TempFolder folder;
    platform::ScriptedUserInterface ui;
    CAppComponentManager manager{ui};
    std::vector<std::string> shown;
    bool viewerWorks = true;
};

TEST_F(HelpTest, OpensTheHelpFileAtItsStartPageOrTopic)
{
    manager.InitAll();
    record();
    const std::string file = folder.file(CHelpComponent::HELP_FILE_NAME);
    test::writeFile(file, "help");
    help().SetHelpFilePath(file);
    // Calling the component opens the file with an empty topic, giving the entry "file#".
    EXPECT_EQ(manager.Send(COMMAND_HELP, NOTIFY_CALLED), 1u);
    EXPECT_TRUE(help().OpenHelp("IDH_CONTEXT_RANDOMMODULE"));
    EXPECT_EQ(shown, (std::vector<std::string>{file + "#", file + "#IDH_CONTEXT_RANDOMMODULE"}));
    EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(HelpTest, AMissingHelpFileShowsTheBuiltInText)
{
    manager.InitAll();
    record();
    // An empty path, a file that does not exist and a folder all count as missing. Each call
    // returns 0 with the German text in an error box, and the viewer is never called.
    for (const std::string& path : {std::string(), folder.file("devadire2.chm"), folder.path()}) {
        SCOPED_TRACE(path);
        ui.clearCalls();
        help().SetHelpFilePath(path);
        EXPECT_EQ(manager.Send(COMMAND_HELP, NOTIFY_CALLED), 0u);
        ASSERT_EQ(ui.messageBoxes().size(), 1u);
        EXPECT_EQ(ui.messageBoxes()[0].text, HelpFileMissingText(language));
        EXPECT_EQ(ui.messageBoxes()[0].icon, platform::MessageIcon::Error);
        EXPECT_EQ(ui.messageBoxes()[0].caption, "Devadire II Security Suite");
    }
    EXPECT_TRUE(shown.empty());

    // A viewer that cannot show the file ends the same way.
    const std::string file = folder.file("devadire2.chm");
    test::writeFile(file, "help");
    help().SetHelpFilePath(file);
    viewerWorks = false;
    ui.clearCalls();
    EXPECT_FALSE(help().OpenHelp());
    EXPECT_EQ(ui.messageBoxes().size(), 1u);
}

} // namespace
