/*
 * Checks the smart card layer against an emulated card driver. The driver takes its memory file,
 * memory size, readers, port, status, task list, failing commands and command log from
 * DEVADIRE_SCARD_* environment variables, or from a configuration file. The EmulatedCard fixture
 * clears all of these before and after each test, puts the memory and the log in a temporary
 * folder and sets 2048 bytes of memory. Tests change settings with set() before the operations
 * they affect and read the driver's log with commands() to see what was sent to the card.
 */
#include "passwords/CPasswordListCard.h"
#include "passwords/CSmartCardDevice.h"
#include "passwords/CardMessages.h"

#include "platform/ScriptedUserInterface.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace devadire;
using namespace devadire::test;

namespace {

// These are all the variables the emulated driver is given. Unsetting every one around each test
// keeps settings from leaking between tests or in from the environment.
const char* const VARIABLES[] = {
    "DEVADIRE_SCARD_FILE",    "DEVADIRE_SCARD_MEMSIZE", "DEVADIRE_SCARD_READERS",
    "DEVADIRE_SCARD_COMPORT", "DEVADIRE_SCARD_STATUS",  "DEVADIRE_SCARD_TASKS",
    "DEVADIRE_SCARD_FAIL",    "DEVADIRE_SCARD_LOG",     "DEVADIRE_SCARD_CONFIG",
};

// The emulated card driver with its memory and command log in a temporary folder.
class EmulatedCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : VARIABLES)
            ::unsetenv(name);
        set("DEVADIRE_SCARD_FILE", folder.file("card.bin"));
        set("DEVADIRE_SCARD_LOG", folder.file("commands.log"));
        set("DEVADIRE_SCARD_MEMSIZE", "2048");
    }
    void TearDown() override
    {
        for (const char* name : VARIABLES)
            ::unsetenv(name);
    }

    static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

    std::unique_ptr<CSmartCardDevice> device()
    {
        return std::make_unique<CSmartCardDevice>(ui, DEVADIRE_EMULATED_CARD, [](unsigned) {});
    }

    std::vector<std::string> commands() const
    {
        std::vector<std::string> lines;
        std::ifstream log(folder.file("commands.log"));
        // The log is read one command per line, so tests can compare whole commands.
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }
    size_t countCommand(const std::string& command) const
    {
        auto all = commands();
        return static_cast<size_t>(std::count(all.begin(), all.end(), command));
    }
    // Truncating the log makes later counts include only commands sent after this point.
    void clearLog() const { writeFile(folder.file("commands.log"), ""); }

    static CPasswordList sampleList(size_t entries)
    {
        CPasswordList list;
        for (size_t index = 0; index < entries; ++index) {
            CPasswordEntry phone;
            phone.SetType(EntryType::MOBILE_PHONE);
            phone.SetText(EntryTag::DESCRIPTION, "Phone " + std::to_string(index));
            phone.SetText(EntryTag::PASSWORD, "pin-" + std::to_string(index));
            list.AddEntry(phone);
        }
        return list;
    }

    TempFolder folder;
    platform::ScriptedUserInterface ui;
};

} // namespace

TEST_F(EmulatedCard, StatusTextsMapToCodes)
{
    struct Case
    {
        const char* status;
        int32_t code;
    };
    // Only the exact lowercase status words are recognised; other spellings and an empty value
    // give 2. With "detect" the device also sends the status command 21 times instead of once.
    const Case cases[] = {
        {"active", 1}, {"invalid", 2}, {"Valid", 2}, {"ACTIVE", 2}, {"", 2},
        {"locked", 3}, {"error", 4},   {"wait", 5},  {"valid", 8},  {"detect", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        set("DEVADIRE_SCARD_STATUS", c.status);
        auto card = device();
        card->Initialise();
        clearLog();
        EXPECT_EQ(card->QueryStatus(), c.code);
        EXPECT_EQ(countCommand("Card,Info,Status"), std::string(c.status) == "detect" ? 21u : 1u);
    }
    ::unsetenv("DEVADIRE_SCARD_STATUS");
    // With the variable unset, the status comes from the file named by DEVADIRE_SCARD_CONFIG,
    // which holds NAME=value lines and '#' comments.
    writeFile(folder.file("card.conf"), "# settings of the emulated card\nDEVADIRE_SCARD_STATUS=locked\n");
    set("DEVADIRE_SCARD_CONFIG", folder.file("card.conf"));
    auto configured = device();
    configured->Initialise();
    EXPECT_EQ(configured->QueryStatus(), CardStatus::LOCKED) << "settings from the configuration file";

    set("DEVADIRE_SCARD_STATUS", "active");
    set("DEVADIRE_SCARD_FAIL", "Card,Info,Status");
    auto failing = device();
    failing->Initialise();
    // When the status command itself fails, the result is INVALID even though the status is set to
    // active.
    EXPECT_EQ(failing->QueryStatus(), CardStatus::INVALID);
}

TEST_F(EmulatedCard, OpenResults)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        int32_t code;
    };
    const Case cases[] = {
        {"ready", {}, CardStatus::READY},
        {"valid card is locked first", {{"DEVADIRE_SCARD_STATUS", "valid"}}, CardStatus::READY},
        {"reader used by another application", {{"DEVADIRE_SCARD_TASKS", "Devadire\\r\\nOther\\r\\n"}}, 3},
        {"task list fails", {{"DEVADIRE_SCARD_FAIL", "System,TaskList"}}, 3},
        {"memory size fails", {{"DEVADIRE_SCARD_FAIL", "Card,Info,MemSize"}}, 6},
        {"memory size 0", {{"DEVADIRE_SCARD_MEMSIZE", "0"}}, 6},
        {"memory size not a number", {{"DEVADIRE_SCARD_MEMSIZE", "12k"}}, 6},
        {"memory size absurd", {{"DEVADIRE_SCARD_MEMSIZE", "99999999999"}}, 6},
        {"no card", {{"DEVADIRE_SCARD_STATUS", "wait"}}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is called again for each case to reset the variables, because all cases run inside
        // one test.
        SetUp();
        for (const auto& [name, value] : c.settings)
            set(name, value);
        auto card = device();
        EXPECT_EQ(card->Open(SecretString("pw")), c.code);
        // A memory size is known only after a successful open.
        EXPECT_EQ(card->MemorySize() != 0, c.code == CardStatus::READY);
    }
}

TEST_F(EmulatedCard, DriverSetUpSearchesThePortsWhenAsked)
{
    set("DEVADIRE_SCARD_READERS", "");

    // An empty reader list makes Open ask whether to search the ports. Declining ends in NO_READER
    // after that one message.
    ui.queueAnswer(platform::ANSWER_NO);
    auto declined = device();
    EXPECT_EQ(declined->Open(SecretString("pw")), CardStatus::NO_READER);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, DriverMessage(1));

    ui.clearCalls();
    ui.queueAnswer(platform::ANSWER_YES);
    auto nothingFound = device();
    // Agreeing with no port configured searches, finds nothing and adds the no-drive message.
    EXPECT_EQ(nothingFound->Open(SecretString("pw")), CardStatus::NO_READER);
    ASSERT_EQ(ui.messageBoxes().size(), 2u);
    EXPECT_EQ(ui.messageBoxes()[1].text,
              "No drive found. If you have no drive anymore you should think about "
              "de-installing your drivers.");

    ui.queueAnswer(platform::ANSWER_YES);
    set("DEVADIRE_SCARD_COMPORT", "2");
    auto found = device();
    // With port 2 set, the search finds a reader and Open returns READY.
    EXPECT_EQ(found->Open(SecretString("pw")), CardStatus::READY);
    EXPECT_EQ(ui.unscriptedQuestions(), 0u);

    // A driver library that cannot be loaded gives NO_READER, and HasDriver reports false.
    auto missing = std::make_unique<CSmartCardDevice>(ui, folder.file("no-such-library.so"), [](unsigned) {});
    EXPECT_EQ(missing->Open(SecretString("pw")), CardStatus::NO_READER);
    EXPECT_FALSE(missing->HasDriver());
}

TEST_F(EmulatedCard, ReadsAndWritesStayInsideTheCardMemory)
{
    set("DEVADIRE_SCARD_MEMSIZE", "100");
    auto card = device();
    ASSERT_EQ(card->Open(SecretString("pw")), CardStatus::READY);

    ASSERT_TRUE(card->SetPosition(90));
    // Eleven bytes from offset 90 would end at 101, past the 100-byte memory, so the whole write
    // is refused and the position stays. Ten bytes end exactly at 100 and are accepted.
    EXPECT_FALSE(card->Write(std::string(11, 'x').data(), 11)) << "a write past the end is refused whole";
    EXPECT_EQ(card->Position(), 90u);
    EXPECT_TRUE(card->Write(std::string(10, 'x').data(), 10));
    EXPECT_EQ(card->Position(), 100u);

    clearLog();
    ASSERT_TRUE(card->SetPosition(90));
    uint8_t buffer[50] = {};
    EXPECT_EQ(card->Read(buffer, sizeof buffer), 10u) << "cut at the end of the card memory";
    // The 50-byte read from 90 is shortened to the 10 remaining bytes and sent as one command
    // carrying the offset and length.
    EXPECT_EQ(commands(), (std::vector<std::string>{"Card,MemRead,90,10"}));
    EXPECT_EQ(card->Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(commands().size(), 1u) << "a read at the end sends no command";
    // A position beyond the memory size is refused.
    EXPECT_FALSE(card->SetPosition(101));

    card->Close();
    EXPECT_EQ(card->Read(buffer, 1), 0u) << "nothing is read from a closed card";
    EXPECT_FALSE(card->Write(buffer, 1));
}

TEST_F(EmulatedCard, ListSavedToTheCardLoadsBackWithItsPasswordOnly)
{
    // Filling the memory with one known byte first shows which bytes the save leaves untouched.
    writeFile(folder.file("card.bin"), std::string(2048, '\xAA'));
    auto card = device();
    CPasswordListCard saver(*card, ui);
    saver.List() = sampleList(3);
    ASSERT_EQ(saver.SaveToCard(SecretString("card password")), CardResult::Ok);
    EXPECT_FALSE(saver.List().IsModified());
    EXPECT_GE(countCommand("Card,Unlock"), 1u) << "the card is released after the save";

    std::string memory = readFile(folder.file("card.bin"));
    EXPECT_EQ(memory.substr(0, 4), std::string(4, '\xAA')) << "offsets 0 to 3 are never written";
    EXPECT_EQ(memory.find("Phone"), std::string::npos) << "the list is encrypted";

    CPasswordListCard loader(*card, ui);
    ASSERT_EQ(loader.LoadFromCard(SecretString("card password")), CardResult::Ok);
    CPasswordList expected = sampleList(3);
    expected.SetModified(false);
    EXPECT_EQ(CTypedValue::Compare(loader.List(), expected), 0);

    int32_t badMarker = 0;
    // The notice callback counts BAD_MARKER notices, and a wrong password is expected to produce
    // exactly one.
    CPasswordListCard wrong(*card, ui, [&badMarker](const EngineNotice& notice) {
        if (notice.kind == CardNoticeKind::BAD_MARKER)
            ++badMarker;
        return 0;
    });
    // The list is filled beforehand so the test can see a failed load leave it empty.
    wrong.List() = sampleList(1);
    ui.clearCalls();
    EXPECT_EQ(wrong.LoadFromCard(SecretString("wrong password")), CardResult::LoadFailed);
    EXPECT_EQ(wrong.List().GetCount(), 0u);
    EXPECT_EQ(badMarker, 1);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, "The card could not be loaded.");
}

TEST_F(EmulatedCard, ListOfExactlyTheFreeMemoryFitsAndOneByteMoreDoesNot)
{
    CPasswordListCard store(*device(), ui);
    store.List() = sampleList(5);
    // The size of five entries is measured on the default 2048-byte card.
    uint64_t needed = store.StoredSize();

    set("DEVADIRE_SCARD_MEMSIZE", std::to_string(needed + 4));
    auto exact = device();
    CPasswordListCard fits(*exact, ui);
    fits.List() = sampleList(5);
    EXPECT_EQ(fits.SaveToCard(SecretString("pw")), CardResult::Ok);
    EXPECT_EQ(fits.Position(), needed + 4) << "written up to the last byte";
    CPasswordListCard back(*exact, ui);
    EXPECT_EQ(back.LoadFromCard(SecretString("pw")), CardResult::Ok);
    EXPECT_EQ(back.List().GetCount(), 5u);

    set("DEVADIRE_SCARD_MEMSIZE", std::to_string(needed + 3));
    auto small = device();
    CPasswordListCard tooLarge(*small, ui);
    tooLarge.List() = sampleList(5);
    ui.clearCalls();
    clearLog();
    EXPECT_EQ(tooLarge.SaveToCard(SecretString("pw")), CardResult::TooLarge);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, CardMessage(1));
    EXPECT_EQ(ui.messageBoxes()[0].text, "The smart card does not have enough memory to save the information.");
    // The write of the first 100 bytes at offset 4 never appears in the log.
    EXPECT_EQ(countCommand("Card,MemWrite,4,100"), 0u) << "nothing written";

    set("DEVADIRE_SCARD_MEMSIZE", "3");
    auto tiny = device();
    CPasswordListCard noRoom(*tiny, ui);
    // Even an empty list does not fit into 3 bytes of memory.
    EXPECT_EQ(noRoom.SaveToCard(SecretString("pw")), CardResult::TooLarge);
}

TEST_F(EmulatedCard, FailuresShowTheirCardMessages)
{
    struct Case
    {
        const char* status;
        const char* message;
    };
    const Case cases[] = {
        {"invalid", "The SmartCard is damaged. Please retry."},
        {"locked", "The SmartCard is used by another application."},
        {"error", "No compatible smart card drive found."},
        {"wait", "Please insert a smart card and retry."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        set("DEVADIRE_SCARD_STATUS", c.status);
        auto card = device();
        CPasswordListCard store(*card, ui);
        ui.clearCalls();
        // Each failing status makes the open fail, which the save reports as OpenFailed, and shows
        // one message specific to that status.
        EXPECT_EQ(store.SaveToCard(SecretString("pw")), CardResult::OpenFailed);
        ASSERT_EQ(ui.messageBoxes().size(), 1u);
        EXPECT_EQ(ui.messageBoxes()[0].text, c.message);
    }

    set("DEVADIRE_SCARD_STATUS", "active");
    set("DEVADIRE_SCARD_FAIL", "Card,MemWrite");
    auto card = device();
    CPasswordListCard store(*card, ui);
    store.List() = sampleList(2);
    EXPECT_EQ(store.SaveToCard(SecretString("pw")), CardResult::WriteFailed);
    // A failing MemWrite makes the save report WriteFailed.
    EXPECT_TRUE(store.List().IsModified()) << "an unsaved list stays marked as changed";

    set("DEVADIRE_SCARD_FAIL", "Card,MemRead");
    CPasswordListCard reader(*card, ui);
    // The same device then fails reads, and a load reports LoadFailed.
    EXPECT_EQ(reader.LoadFromCard(SecretString("pw")), CardResult::LoadFailed);

    // CardMessage also takes a language and returns the German text.
    EXPECT_EQ(CardMessage(1, platform::Language::German), "Sie SmartCard hat icht genug Speicherkapazität.");
}

TEST_F(EmulatedCard, DamagedCardContentIsRefused)
{
    // A valid marker followed by a record whose stated size the card cannot hold: more than its
    // memory, or negative (a size that must never become an allocation or a huge read).
    const uint32_t sizes[] = {0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 0xFFFFFFF8};
    for (uint32_t size : sizes) {
        SCOPED_TRACE(size);
        auto card = device();
        ASSERT_EQ(card->Open(SecretString("pw")), CardStatus::READY);
        ASSERT_TRUE(card->SetPosition(4));
        // The forged data is written from offset 4, after the bytes that saves never touch. The
        // loop below stores each size little-endian in bytes 8 to 11 of the forged data.
        uint8_t forged[] = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 4; ++k)
            forged[8 + k] = static_cast<uint8_t>(size >> (8 * k));
        ASSERT_TRUE(card->Write(forged, sizeof forged));
        card->Close();

        CPasswordListCard store(*card, ui);
        EXPECT_EQ(store.LoadFromCard(SecretString("pw")), CardResult::LoadFailed);
        EXPECT_TRUE(store.List().IsValid());
        // A refused load leaves a valid list with no entries instead of a partly read one.
        EXPECT_EQ(store.List().GetCount(), 0u);
    }
}
