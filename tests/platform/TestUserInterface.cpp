/*
 * Tests the user-interface port and its two implementations. ScriptedUserInterface answers
 * questions from a queue and logs every call, and messageStyleFromFlags maps a flag word to
 * buttons and an icon. currentUserInterface falls back to a silent default until a pointer is set.
 * TerminalUserInterface reads answers from a terminal path and writes messages and progress to an
 * error descriptor.
 */
#include "platform/ScriptedUserInterface.h"
#include "platform/TerminalUserInterface.h"
#include "platform/UserInterface.h"

#include "platform/File.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace devadire;
using namespace devadire::platform;
using devadire::test::TempFolder;
using Kind = ScriptedUserInterface::CallKind;

namespace {

TEST(ScriptedUserInterface, AnswersQuestionsFromTheScriptAndRecordsEveryCall)
{
    ScriptedUserInterface ui;
    ui.queueAnswer(ANSWER_YES);
    ui.queueAnswer(ANSWER_NO);

    EXPECT_EQ(ui.messageBox("Saved.", MessageButtons::Ok, MessageIcon::Information), ANSWER_OK);
    EXPECT_EQ(ui.messageBox("Convert?", MessageButtons::YesNo, MessageIcon::Question, "Title"), ANSWER_YES);
    {
        // WaitCursor logs ShowWaitCursor on construction and HideWaitCursor on destruction,
        // bracketing the progress calls in the kinds list.
        WaitCursor wait(ui);
        ui.showProgress("Shredding temporary files...");
        ui.setProgress(4096, 12288);
        ui.pumpMessages();
        ui.hideProgress();
    }
    EXPECT_EQ(ui.messageBox("Overwrite?", MessageButtons::YesNo, MessageIcon::Warning), ANSWER_NO);
    EXPECT_EQ(ui.pendingAnswers(), 0u);
    EXPECT_EQ(ui.unscriptedQuestions(), 0u);
    // With the queue empty, a YesNo question gets ANSWER_NO and is counted as unscripted. A test
    // can use that count to check it asked nothing unplanned.
    EXPECT_EQ(ui.messageBox("Unexpected?", MessageButtons::YesNo, MessageIcon::Question), ANSWER_NO);
    EXPECT_EQ(ui.unscriptedQuestions(), 1u);

    std::vector<Kind> kinds;
    for (const auto& call : ui.calls())
        kinds.push_back(call.kind);
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::MessageBox, Kind::MessageBox, Kind::ShowWaitCursor, Kind::ShowProgress,
                                 Kind::SetProgress, Kind::PumpMessages, Kind::HideProgress, Kind::HideWaitCursor,
                                 Kind::MessageBox, Kind::MessageBox}));
    // Index 3 is ShowProgress because the wait cursor entry sits at index 2.
    EXPECT_EQ(ui.calls()[3].text, "Shredding temporary files...");
    EXPECT_EQ(ui.calls()[4].done, 4096u);
    EXPECT_EQ(ui.calls()[4].total, 12288u);

    // Only the four message box calls, in order. Each records its caption, buttons, icon and the
    // answer it returned.
    auto boxes = ui.messageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[1].text, "Convert?");
    EXPECT_EQ(boxes[1].caption, "Title");
    EXPECT_EQ(boxes[1].buttons, MessageButtons::YesNo);
    EXPECT_EQ(boxes[1].icon, MessageIcon::Question);
    EXPECT_EQ(boxes[1].answer, ANSWER_YES);
    EXPECT_EQ(boxes[2].icon, MessageIcon::Warning);
    EXPECT_EQ(boxes[2].answer, ANSWER_NO);

    ui.clearCalls();
    EXPECT_TRUE(ui.calls().empty());
}

TEST(UserInterface, StyleFromMessageBoxFlags)
{
    struct Case
    {
        uint32_t flags;
        MessageButtons buttons;
        MessageIcon icon;
    };
    // As the cases show, the low hex digit picks the buttons (0 or 1 give Ok, 3 or 4 give YesNo)
    // and the next digit picks the icon.
    for (const Case& test :
         {Case{0x00, MessageButtons::Ok, MessageIcon::None}, Case{0x24, MessageButtons::YesNo, MessageIcon::Question},
          Case{0x23, MessageButtons::YesNo, MessageIcon::Question}, Case{0x10, MessageButtons::Ok, MessageIcon::Error},
          Case{0x31, MessageButtons::Ok, MessageIcon::Warning},
          Case{0x44, MessageButtons::YesNo, MessageIcon::Information}}) {
        SCOPED_TRACE(test.flags);
        MessageStyle style = messageStyleFromFlags(test.flags);
        EXPECT_EQ(style.buttons, test.buttons);
        EXPECT_EQ(style.icon, test.icon);
    }
}

TEST(UserInterface, CurrentPortIsSilentUntilSet)
{
    // Silence never says yes on the user's behalf.
    EXPECT_EQ(currentUserInterface().messageBox("Delete?", MessageButtons::YesNo, MessageIcon::Question), ANSWER_NO);
    // Until a port is set, the default answers No to a question and Ok to a notice.
    EXPECT_EQ(currentUserInterface().messageBox("Done.", MessageButtons::Ok, MessageIcon::None), ANSWER_OK);

    ScriptedUserInterface scripted;
    scripted.queueAnswer(ANSWER_YES);
    setCurrentUserInterface(&scripted);
    EXPECT_EQ(currentUserInterface().messageBox("Delete?", MessageButtons::YesNo, MessageIcon::Question), ANSWER_YES);
    setCurrentUserInterface(nullptr);
    EXPECT_EQ(currentUserInterface().messageBox("Delete?", MessageButtons::YesNo, MessageIcon::Question), ANSWER_NO);
    EXPECT_EQ(scripted.messageBoxes().size(), 1u);
}

TEST(TerminalUserInterface, WithoutATerminalQuestionsAreRefused)
{
    TempFolder temporary;
    const std::string errors = temporary.file("stderr");
    // A regular file that already holds "y" is not a terminal. Its answer must be ignored, just
    // like a path that does not exist.
    std::ofstream(temporary.file("not-a-tty")) << "y\n";
    int errorFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errorFd, 0);

    for (const std::string& terminal : {temporary.file("not-a-tty"), temporary.file("missing")}) {
        SCOPED_TRACE(terminal);
        TerminalUserInterface ui("Devadire II", errorFd, terminal);
        EXPECT_EQ(ui.messageBox("Open it with version 1.5?", MessageButtons::YesNo, MessageIcon::Question), ANSWER_NO);
    }
    TerminalUserInterface ui("Devadire II", errorFd, temporary.file("not-a-tty"));
    // An Ok box writes "caption: Error: text" to the error descriptor and asks nothing.
    EXPECT_EQ(ui.messageBox("Wiper: Could not remove folder /tmp/x.\n\nSAPI0002", MessageButtons::Ok,
                            MessageIcon::Error, "Shredder"),
              ANSWER_OK);
    // The progress bar is drawn only on a terminal.
    ui.showProgress("Encrypting/hiding data...");
    ui.setProgress(50, 100);
    ui.hideProgress();
    ::close(errorFd);

    auto written = readWholeFile(errors, 1 << 16);
    ASSERT_FALSE(written.isError());
    const std::string refusal = "Devadire II: Open it with version 1.5?\nNo terminal to answer on; taking \"No\".\n";
    // These are the exact bytes written. The progress calls added nothing because there is no
    // terminal.
    EXPECT_EQ(written.value(),
              refusal + refusal + "Shredder: Error: Wiper: Could not remove folder /tmp/x.\n\nSAPI0002\n");
}

TEST(TerminalUserInterface, AsksOnTheTerminalAndDrawsProgressThere)
{
    // A pseudo-terminal is used. Its slave path is both the terminal to read from and errorFd, so
    // prompts and the progress bar can be read back from the master.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    int errorFd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(errorFd, 0);
    // Typed ahead: an answer that is neither, then a German yes (and a spare no, so that a
    // fault ends the question instead of waiting for input).
    const std::string typed = "vielleicht\n Ja \nn\n";
    // Input typed ahead is buffered by the terminal and read by messageBox when it asks.
    ASSERT_EQ(::write(master, typed.data(), typed.size()), ssize_t(typed.size()));

    TerminalUserInterface ui("Devadire II", errorFd, terminal);
    ui.showProgress("Hiding");
    ui.setProgress(1, 2);
    // "vielleicht" is refused and asked again. " Ja " with blanks around it counts as yes, so the
    // spare "n" is never read.
    EXPECT_EQ(ui.messageBox("Convert?", MessageButtons::YesNo, MessageIcon::Question), ANSWER_YES);
    ui.hideProgress();
    ::close(errorFd);

    std::string shown;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<size_t>(got));
    ::close(master);
    // The bar is 30 columns wide: 1 of 2 fills 15 "#" and leaves 15 blanks.
    EXPECT_NE(shown.find("Hiding [###############               ] 50%"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Devadire II: Convert?"), std::string::npos) << shown;
    // Asked twice: the first reply was neither yes nor no.
    EXPECT_NE(shown.find("[y/n] "), shown.rfind("[y/n] ")) << shown;
}

} // namespace
