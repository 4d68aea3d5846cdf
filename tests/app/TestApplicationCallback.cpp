/*
 * Tests the engine's message texts and CApplicationCallback against ScriptedUserInterface, which
 * records message boxes and progress calls and returns queued answers. The first tests check which
 * codes stay quiet when quiet is asked, the exact texts with their "(VEF error N)" or "(VEF-Fehler
 * N)" ending in both languages, and the out-of-range numbers of EngineMessage. The callback tests
 * feed MESSAGE, OPERATION_BEGIN, PROGRESS and WRONG_PASSWORD notices and check the boxes, progress
 * calls and return values. For WRONG_PASSWORD, they also check the program started from the given
 * folder.
 */
#include "app/ApplicationCallback.h"
#include "app/EngineMessages.h"

#include "platform/ScriptedUserInterface.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace devadire;
using namespace devadire::platform;
using devadire::test::TempFolder;

TEST(EngineMessages, ShowEngineErrorTextsAndQuietCodes)
{
    ScriptedUserInterface ui;
    // With quiet set to true, each of these codes returns 0 and shows no box.
    for (int code : {1, 2, 3, 10, DocumentResult::CANCELLED}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ShowEngineError(code, true, ui, Language::English), 0);
    }
    EXPECT_TRUE(ui.messageBoxes().empty());

    // With quiet set to false, each code shows one box and returns 1, including code 10, which
    // stayed quiet above.
    EXPECT_EQ(ShowEngineError(8, false, ui, Language::English), 1);
    EXPECT_EQ(ShowEngineError(5, false, ui, Language::German), 1);
    EXPECT_EQ(ShowEngineError(10, false, ui, Language::English), 1);
    auto boxes = ui.messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "An unspecified error occured.\n\n(VEF error 8)");
    EXPECT_EQ(boxes[1].text, "Der Inhalt der verschlüsselten/versteckten Datei ist beschädigt.\n\n(VEF-Fehler 5)");
    EXPECT_EQ(boxes[2].text, "An error occured while preparing the carrier file.\n\n(VEF error 10)");
    EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
}

TEST(EngineMessages, TableBounds)
{
    EXPECT_EQ(EngineMessage(0, Language::English), "");
    // Numbers on either side of the table give empty text.
    EXPECT_EQ(EngineMessage(ENGINE_MESSAGE_COUNT + 1, Language::English), "");
    // Texts are compared exactly, spelling included.
    EXPECT_EQ(EngineMessage(12, Language::English), "No file has been openen.");
    EXPECT_EQ(EngineMessage(16, Language::German),
              "Die Datei wiper.exe wurde nicht gefunden. Bitte installieren Sie Devadire erneut.");
}

TEST(EngineMessages, ChangedFilesNameTheirReferenceCode)
{
    EXPECT_EQ(EngineErrorText(DocumentResult::CHANGED, Language::English),
              "The file has been changed since it was saved, or it is damaged. Nothing has been restored from "
              "it.\n\n(VEF error 13)");
    EXPECT_EQ(EngineErrorText(DocumentResult::WRONG_PASSWORD_OR_CHANGED, Language::German),
              "Falsches Passwort, oder die Datei wurde seit dem Speichern verändert. Es wurde nichts aus ihr "
              "wiederhergestellt.\n\n(VEF-Fehler 14)");
    // Shown where nobody asked for quiet (a command line).
    EXPECT_EQ(EngineErrorText(DocumentResult::CANCELLED, Language::German),
              "Der Vorgang wurde abgebrochen. Es wurde nichts davon behalten.\n\n(VEF-Fehler 18)");
    // Neither was explained before, so neither stays quiet.
    platform::ScriptedUserInterface ui;
    // These two codes show a box and return 1 even with quiet set to true.
    EXPECT_EQ(ShowEngineError(DocumentResult::CHANGED, true, ui, Language::English), 1);
    EXPECT_EQ(ShowEngineError(DocumentResult::WRONG_PASSWORD_OR_CHANGED, true, ui, Language::English), 1);
}

TEST(ApplicationCallback, MessagesQuestionsAndProgress)
{
    ScriptedUserInterface ui;
    CApplicationCallback handler(ui, Language::English, true, "");
    auto callback = handler.Callback();

    EngineNotice question;
    question.kind = EngineKind::MESSAGE;
    // A MESSAGE with first 0 and QUESTION_FLAGS in second shows a YesNo box whose answer is
    // returned, here the queued ANSWER_YES.
    question.first = 0;
    question.second = QUESTION_FLAGS;
    ui.queueAnswer(ANSWER_YES);
    EXPECT_EQ(callback(question), ANSWER_YES);

    EngineNotice tooSmall;
    tooSmall.kind = EngineKind::MESSAGE;
    tooSmall.first = 12;
    // Code 12 shows its box yet returns 0.
    EXPECT_EQ(callback(tooSmall), 0);

    EngineNotice noData;
    noData.kind = EngineKind::MESSAGE;
    noData.first = 8;
    EXPECT_EQ(callback(noData), 0);

    auto boxes = ui.messageBoxes();
    ASSERT_EQ(boxes.size(), 2u) << "code 8 shows nothing";
    EXPECT_EQ(boxes[0].buttons, MessageButtons::YesNo);
    EXPECT_NE(boxes[0].text.find("8 bit format (256 colors)"), std::string::npos);
    EXPECT_EQ(boxes[1].text.substr(0, 31), "The carrier file is to small to");

    // The recorded calls are cleared so that the progress calls below start at index 0.
    ui.clearCalls();
    EngineNotice begin;
    begin.kind = EngineKind::OPERATION_BEGIN;
    begin.first = 1;
    callback(begin);
    EngineNotice progress;
    progress.kind = EngineKind::PROGRESS;
    progress.first = 200;
    progress.second = 50;
    callback(progress);
    // OPERATION_BEGIN with first 1 shows the encrypting text. PROGRESS takes first as the total
    // and second as the amount done, giving 50 of 200.
    ASSERT_GE(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[0].text, "Encrypting/hiding data...");
    EXPECT_EQ(ui.calls()[1].done, 50u);
    EXPECT_EQ(ui.calls()[1].total, 200u);
}

TEST(ApplicationCallback, WrongPasswordStartsTheLegacyDecryptorOnlyWhenInstalled)
{
    TempFolder folder;
    EngineNotice notice;
    notice.kind = EngineKind::WRONG_PASSWORD;
    // The quote and backslash check that the password reaches the started program unchanged, as
    // one argument.
    std::string password = "pa\"ss\\word";
    std::string path = folder.file("old file.vef");
    notice.password = password;
    notice.path = path;

    // Not installed: the explanation alone.
    ScriptedUserInterface ui;
    // The folder holds no "wd" yet, so only an Ok box is expected, with no question.
    CApplicationCallback without(ui, Language::English, true, folder.path() + "/");
    EXPECT_EQ(without.Handle(notice), 0);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].buttons, MessageButtons::Ok);
    EXPECT_NE(ui.messageBoxes()[0].text.find("Perhaps the file \"old file.vef\""), std::string::npos);
    EXPECT_EQ(ui.messageBoxes()[0].text.find("Do you want"), std::string::npos);

    // Installed and accepted: started with the path, "/v_15" and the password as it is.
    std::string record = folder.file("arguments");
    // The script written as "wd" prints each argument on its own line into the "arguments" file.
    devadire::test::writeFile(folder.file("wd"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n");
    ASSERT_EQ(::chmod(folder.file("wd").c_str(), 0755), 0);
    ScriptedUserInterface asked;
    asked.queueAnswer(ANSWER_YES);
    CApplicationCallback with(asked, Language::English, true, folder.path() + "/");
    with.Handle(notice);
    ASSERT_EQ(asked.messageBoxes().size(), 1u);
    EXPECT_EQ(asked.messageBoxes()[0].buttons, MessageButtons::YesNo);
    // The program runs apart from the test, which waits up to 200 times 10 ms, two seconds in all,
    // for the record to appear.
    for (int wait = 0; wait < 200 && devadire::test::readFile(record).empty(); ++wait)
        ::usleep(10000);
    // Expected arguments, one per line: the path, "/v_15", and "/pwd=" followed by the password.
    EXPECT_EQ(devadire::test::readFile(record), path + "\n/v_15\n/pwd=" + password + "\n");
}
