/*
 * Drives the PKEx wizard from page to page as a user would, on one or two simulated sides, each
 * with its own scripted user interface, scripted random source, carrier chooser and graphic
 * converter, and an in-memory key store. The starting side makes a key pair and hides its public
 * key in a carrier; the answering side reads that carrier, hides its own key with a check byte and
 * derives the session password; the starting side then completes with its stored pair. Carrier
 * files live in temporary folders and are written and read back through OpenPkexCarrier, so
 * payload bytes and refused writes can be checked directly. Error paths are identified by the
 * message box text and icon they produce.
 */
#include "app/LocalisedStrings.h"
#include "components/CComponentSet.h"
#include "components/ScriptedComponents.h"
#include "engine/CCryptedCarrier.h"
#include "keyagree/DiffieHellman.h"
#include "keyagree/PkexCarrier.h"
#include "keyagree/PkexGroup.h"
#include "keyagree/PkexKeyPair.h"
#include "keyagree/PkexWizard.h"
#include "passwords/EntryTags.h"
#include "platform/FileSystem.h"
#include "platform/ScriptedUserInterface.h"
#include "tests/keyagree/KeyAgreementVectors.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace devadire;
using namespace devadire::test;
using platform::MessageIcon;
using platform::ScriptedUserInterface;

namespace {

// The open password list: plain value sets, key pairs and others mixed.
class FakeKeyStore final : public IPkexKeyStore
{
public:
    // Returns pointers into entries, so they stay valid only until AddEntry makes the vector grow;
    // entries that are not key pairs are skipped, which shifts list positions relative to entries.
    std::vector<CValueSet*> KeyPairEntries() override
    {
        std::vector<CValueSet*> pairs;
        for (CValueSet& entry : entries) {
            if (IsPkexKeyPairEntry(entry))
                pairs.push_back(&entry);
        }
        return pairs;
    }
    void AddEntry(const CValueSet& entry) override { entries.push_back(entry); }
    // Counts how often the wizard reports a changed list, which tests use to see whether a
    // password was written.
    void MarkChanged() override { ++changes; }

    std::vector<CValueSet> entries;
    int changes = 0;
};

std::vector<uint8_t> bytesOf(const KeyBlock& block)
{
    return std::vector<uint8_t>(block.data(), block.data() + block.size());
}

KeyBlock blockOf(const std::string& hex)
{
    KeyBlock block;
    EXPECT_FALSE(TextToKeyBlock(hex, 16, block).isError());
    return block;
}

// One person's side of an exchange: the user interface, the components and the open list.
struct Side
{
    // The factories hand out this side's shared scripted components, so a test can queue random
    // bytes or chooser answers after the wizard has been created.
    Side()
    {
        components.SetRandomFactory([this] { return random; });
        components.SetCarrierCreatorFactory([this] { return chooser; });
        components.SetGraphicConverterFactory([this] { return converter; });
        EXPECT_TRUE(components.Create(ComponentKind::Random));
        EXPECT_TRUE(components.Create(ComponentKind::CarrierCreator));
        EXPECT_TRUE(components.Create(ComponentKind::GraphicConverter));
    }

    std::unique_ptr<CPkexWizard> wizard()
    {
        // The clock is fixed, so the date in the key pair description is predictable.
        PkexWizardServices services{ui, components, {}, {}, [] { return CValueDate(2026, 12, 12, 22, 5, 7); }};
        // Each mailing request is recorded, and mailWorks decides whether it is reported as sent.
        services.sendMail = [this](const std::string& path) {
            mailed.push_back(path);
            return mailWorks;
        };
        return std::make_unique<CPkexWizard>(services, keys);
    }

    // Queues the next answer of the carrier chooser; an empty chosen path simulates a chooser that
    // returns no file.
    void chooses(const std::string& chosen, const std::string& copy = {})
    {
        CScriptedCarrierCreator::Answer answer;
        answer.paths.chosen = chosen;
        answer.paths.temporaryCopy = copy;
        chooser->QueueAnswer(answer);
    }

    // Message boxes as "text|icon".
    std::vector<std::string> messages() const
    {
        std::vector<std::string> shown;
        for (const auto& call : ui.messageBoxes())
            shown.push_back(call.text + "|" + std::to_string(static_cast<int>(call.icon)));
        return shown;
    }

    ScriptedUserInterface ui;
    CComponentSet components;
    std::shared_ptr<CScriptedRandomComponent> random = std::make_shared<CScriptedRandomComponent>();
    std::shared_ptr<CScriptedCarrierCreator> chooser = std::make_shared<CScriptedCarrierCreator>();
    std::shared_ptr<CScriptedGraphicConverter> converter = std::make_shared<CScriptedGraphicConverter>();
    // Outlives each wizard, so a side keeps its key pairs from one wizard run to the next.
    FakeKeyStore keys;
    std::vector<std::string> mailed;
    bool mailWorks = true;
};

// Builds the expected "text|icon" form that messages() produces for an error box.
std::string error(const std::string& text)
{
    return text + "|" + std::to_string(static_cast<int>(MessageIcon::Error));
}

std::string information(const std::string& text)
{
    return text + "|" + std::to_string(static_cast<int>(MessageIcon::Information));
}

// Hides a PKEx payload in a new bitmap carrier: an optional check byte and a key block.
void writePayload(const std::string& path, const KeyBlock& key, const int* checkByte = nullptr)
{
    // Each call starts from a fresh bitmap, so an earlier payload in the same file is overwritten.
    writeFile(path, makeBitmap(24, 64, 64));
    CCryptedCarrier carrier;
    // The payload size decides the layout: with a check byte it is the answer size, otherwise the
    // start size holding the key block alone.
    ASSERT_TRUE(OpenPkexCarrier(carrier, path, OpenMode::Write,
                                checkByte ? PKEX_ANSWER_PAYLOAD_SIZE : PKEX_START_PAYLOAD_SIZE, true, {}));
    // The check byte is written before the key block, the same order readPayload reads it back in.
    if (checkByte) {
        uint8_t byte = static_cast<uint8_t>(*checkByte);
        ASSERT_TRUE(carrier.Write(&byte, 1));
    }
    ASSERT_TRUE(carrier.Write(key.data(), key.size()));
    ASSERT_TRUE(carrier.Close());
}

// Reads the payload of a PKEx carrier in the pieces it was written in: without a stream header
// the spread of the hidden bits follows what remains at each call, so the check byte is read on
// its own before the key block.
std::vector<uint8_t> readPayload(const std::string& path, size_t size)
{
    CCryptedCarrier carrier;
    std::vector<uint8_t> payload(size);
    EXPECT_TRUE(OpenPkexCarrier(carrier, path, OpenMode::Read, size, true, {}));
    // size must be at least KEY_BLOCK_SIZE; for a 257-byte answer the single check byte is read
    // first, and for 256 only the key block is read.
    const size_t first = size - KEY_BLOCK_SIZE;
    if (first > 0) {
        EXPECT_EQ(carrier.Read(payload.data(), first), first);
    }
    EXPECT_EQ(carrier.Read(payload.data() + first, KEY_BLOCK_SIZE), KEY_BLOCK_SIZE);
    carrier.Close();
    return payload;
}

// Each combination of "have sent" and "have received" selects one of four cases, and each case has
// its own fixed page sequence.
TEST(PkexWizardTest, CheckBoxesChooseTheCaseAndItsPages)
{
    using P = PkexPage;
    struct Case
    {
        bool sent;
        bool received;
        PkexCase pkexCase;
        std::vector<PkexPage> pages;
    };
    // Starting and answering both make a key pair and hide a public key; waiting needs no work;
    // completing needs the received carrier and a stored key pair.
    const Case cases[] = {
        {false,
         false,
         PkexCase::Start,
         {P::MainMenu, P::NeedRandom, P::SavePrivateKey, P::ChooseCarrierForPublicKey, P::Finished}},
        {false,
         true,
         PkexCase::Answer,
         {P::MainMenu, P::ChooseReceivedCarrier, P::NeedRandom, P::SavePrivateKey, P::ChooseCarrierForPublicKey,
          P::Finished}},
        {true, false, PkexCase::Wait, {P::MainMenu, P::HaveSentCarrier}},
        {true, true, PkexCase::Complete, {P::MainMenu, P::ChooseReceivedCarrier, P::ChoosePrivateKey, P::Finished}},
    };
    Side side;
    auto wizard = side.wizard();
    EXPECT_EQ(wizard->Buttons(), PkexButtons::NextOnly);
    // Each choice, made after going back to the main menu, replaces the pages of the one before.
    for (int round = 0; round < 2; ++round) {
        for (const Case& item : cases) {
            SCOPED_TRACE(static_cast<int>(item.pkexCase));
            EXPECT_EQ(PkexCaseFor(item.sent, item.received), item.pkexCase);
            // Back fails only on the main menu, so this loop always ends there.
            while (wizard->Back()) { }
            ASSERT_EQ(wizard->CurrentPage(), PkexPage::MainMenu);
            wizard->SetHaveSentCarrier(item.sent);
            wizard->SetHaveReceivedCarrier(item.received);
            ASSERT_TRUE(wizard->Next());
            EXPECT_EQ(wizard->Case(), item.pkexCase);
            EXPECT_EQ(wizard->Pages(), item.pages);
        }
    }

    // Waiting: one page with Finish only, which closes without a word.
    EXPECT_EQ(wizard->CurrentPage(), PkexPage::ChooseReceivedCarrier);
    // After the last case, completing, the wizard stands on ChooseReceivedCarrier, one step from
    // the main menu.
    ASSERT_TRUE(wizard->Back());
    wizard->SetHaveReceivedCarrier(false);
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->CurrentPage(), PkexPage::HaveSentCarrier);
    EXPECT_EQ(wizard->Buttons(), PkexButtons::FinishOnly);
    // The waiting page is the last one, so Next is refused and only Finish leaves it.
    EXPECT_FALSE(wizard->Next());
    EXPECT_TRUE(wizard->Finish());
    EXPECT_TRUE(wizard->IsClosed());
    EXPECT_TRUE(side.ui.messageBoxes().empty());
    EXPECT_EQ(side.chooser->Calls().size(), 0u);
}

TEST(PkexWizardTest, KeyPairNameAndDescriptionInBothLanguages)
{
    for (auto language : {Language::English, Language::German}) {
        // The active language is global; it is set back to English after the loop so later tests
        // see English texts.
        SetActiveLanguage(language);
        Side side;
        auto wizard = side.wizard();
        ASSERT_TRUE(wizard->Next());
        // Leaving NeedRandom takes random data, so bytes are queued before each Next from that
        // page.
        side.random->QueueBytes(bytesOf(startingPrivateBlock()));
        ASSERT_TRUE(wizard->Next());
        ASSERT_EQ(wizard->CurrentPage(), PkexPage::SavePrivateKey);
        if (language == Language::English) {
            EXPECT_EQ(wizard->NameField(), "Communication with [my partner]");
            EXPECT_EQ(wizard->KeyPairDescription(), "Private PKEx key created 12-12-2026 @ 10:05:07 PM");
        } else {
            EXPECT_EQ(wizard->NameField(), "Kommunikation mit [meinem Partner]");
            EXPECT_EQ(wizard->KeyPairDescription(), "Privater PKEx-Schlüssel erzeugt am 12.12.2026 um 22:05:07");
        }
        // A name the user typed is kept when the page is entered again.
        wizard->SetNameField("Bob");
        ASSERT_TRUE(wizard->Back());
        // Coming back through NeedRandom draws random data again.
        side.random->QueueBytes(bytesOf(startingPrivateBlock()));
        ASSERT_TRUE(wizard->Next());
        EXPECT_EQ(wizard->NameField(), "Bob");
        ASSERT_TRUE(wizard->Next());
        EXPECT_EQ(wizard->KeyPairName(), "Bob");
    }
    SetActiveLanguage(Language::English);
}

// When the random source cancels, the wizard shows one error and stays on NeedRandom so the user
// can try again.
TEST(PkexWizardTest, RandomDataThatCannotBeHadKeepsThePage)
{
    Side side;
    auto wizard = side.wizard();
    ASSERT_TRUE(wizard->Next());
    side.random->QueueCancel();
    EXPECT_FALSE(wizard->Next());
    EXPECT_EQ(wizard->CurrentPage(), PkexPage::NeedRandom);
    EXPECT_EQ(side.messages(), std::vector<std::string>{error("Could not create random data.")});
}

TEST(PkexWizardTest, ExchangeThroughTwoCarriersGivesBothSidesTheSamePassword)
{
    TempFolder folder;
    const std::string first = folder.file("holiday.bmp");
    const std::string answer = folder.file("answer.bmp");
    writeFile(first, makeBitmap(24, 64, 64));
    writeFile(answer, makeBitmap(24, 64, 64));
    Side starting;
    Side answering;

    // The starting side hides its public key.
    auto wizard = starting.wizard();
    // Main menu to NeedRandom, then to SavePrivateKey with the queued key, then to
    // ChooseCarrierForPublicKey.
    ASSERT_TRUE(wizard->Next());
    starting.random->QueueBytes(bytesOf(startingPrivateBlock()));
    ASSERT_TRUE(wizard->Next());
    ASSERT_TRUE(wizard->Next());
    // The starting page text is built from two string resources; the answering side later adds a
    // third between them.
    EXPECT_EQ(wizard->PageText(), GetString(1307) + GetString(1309));
    starting.chooses(first);
    ASSERT_TRUE(wizard->Next());
    ASSERT_EQ(starting.chooser->Calls().size(), 1u);
    // The chooser is told how many bytes it must hide: 256 for the key block alone here, 257 with
    // the check byte on the answering side.
    EXPECT_EQ(starting.chooser->Calls()[0].number, 256u);
    EXPECT_EQ(wizard->CarrierToSend(), first);
    EXPECT_EQ(wizard->PageText(), FormatString(GetString(1224), first));
    // Declining the mail question means nothing is sent, but the key pair is still stored.
    starting.ui.queueAnswer(platform::ANSWER_NO);
    ASSERT_TRUE(wizard->Finish());
    EXPECT_TRUE(starting.mailed.empty());
    ASSERT_EQ(starting.keys.entries.size(), 1u);
    // No agreement has happened yet, so the stored pair has an empty password.
    EXPECT_EQ(starting.keys.entries[0].GetText(EntryTag::PASSWORD), "");
    EXPECT_EQ(readPayload(first, 256), bytesOf(blockOf(STARTING_PUBLIC)));

    // The answering side reads it through a working copy, hides its own key with the check byte
    // and offers the answer for mailing.
    const std::string workingCopy = folder.file("copy.bmp");
    // A byte copy of the received carrier serves as the working copy the wizard reads from.
    writeFile(workingCopy, readFile(first));
    wizard = answering.wizard();
    wizard->SetHaveReceivedCarrier(true);
    ASSERT_TRUE(wizard->Next());
    answering.chooses(workingCopy, first);
    ASSERT_TRUE(wizard->Next());
    // The received carrier is shown to the user by the second path given to the chooser, not by
    // the working copy's path.
    EXPECT_EQ(wizard->Received().toShow(), first);
    answering.random->QueueBytes(bytesOf(answeringPrivateBlock()));
    ASSERT_TRUE(wizard->Next());
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->PageText(), GetString(1307) + GetString(1308) + GetString(1309));
    answering.chooses(answer);
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(answering.chooser->Calls().back().number, 257u);
    EXPECT_EQ(wizard->PageText(), GetString(1284));
    // Once the answer is hidden, the working copy is gone.
    EXPECT_FALSE(platform::exists(workingCopy));
    answering.ui.queueAnswer(platform::ANSWER_YES);
    ASSERT_TRUE(wizard->Finish());
    EXPECT_EQ(answering.mailed, std::vector<std::string>{answer});
    ASSERT_EQ(answering.keys.entries.size(), 1u);
    // The answering side knows the session password as soon as it has read the partner's key.
    EXPECT_EQ(answering.keys.entries[0].GetText(EntryTag::PASSWORD), AGREED_PASSWORD);
    std::vector<uint8_t> expectedAnswer = bytesOf(blockOf(ANSWERING_PUBLIC));
    // The answer payload is the check byte followed by the answering public key.
    expectedAnswer.insert(expectedAnswer.begin(), AGREED_CHECK_BYTE);
    EXPECT_EQ(readPayload(answer, 257), expectedAnswer);
    EXPECT_TRUE(answering.messages().size() == 1u); // the mail question only

    // The starting side completes with its key pair: the check byte matches.
    starting.ui.clearCalls();
    // A new wizard on the same side reuses the key store filled in the first run; clearing the
    // calls drops that run's message boxes.
    wizard = starting.wizard();
    wizard->SetHaveSentCarrier(true);
    wizard->SetHaveReceivedCarrier(true);
    ASSERT_TRUE(wizard->Next());
    starting.chooses(answer);
    ASSERT_TRUE(wizard->Next());
    ASSERT_EQ(wizard->CurrentPage(), PkexPage::ChoosePrivateKey);
    // The key list shows each stored pair's description, in the order of KeyPairEntries.
    EXPECT_EQ(wizard->KeyListTitle(), "Description");
    EXPECT_EQ(wizard->KeyListRows(), std::vector<std::string>{"Communication with [my partner]"});
    wizard->SelectKeyPair(0);
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->PageText(), GetString(1285));
    ASSERT_TRUE(wizard->Finish());
    EXPECT_EQ(
        starting.messages(),
        std::vector<std::string>{information("Success! Your communication partner generated the very same key.")});
    EXPECT_EQ(starting.keys.entries[0].GetText(EntryTag::PASSWORD), AGREED_PASSWORD);
    // Exactly one change is reported: the password written into the chosen pair.
    EXPECT_EQ(starting.keys.changes, 1);
    EXPECT_TRUE(starting.mailed.empty());
}

// A wrong key pair gives a check byte that does not match; the wizard reports it, writes nothing
// and stays so another pair can be chosen.
TEST(PkexWizardTest, CompletingWithTheWrongKeyPairReportsTheMismatchAndStays)
{
    TempFolder folder;
    const std::string answer = folder.file("answer.bmp");
    const int check = AGREED_CHECK_BYTE;
    writePayload(answer, blockOf(ANSWERING_PUBLIC), &check);

    Side side;
    CValueSet unrelated;
    // Carol's pair holds an unrelated private key and an empty public key block.
    FillPkexKeyPairEntry(unrelated, "Carol", "", unrelatedPrivateBlock(), KeyBlock());
    CValueSet right;
    FillPkexKeyPairEntry(right, "Bob", "", startingPrivateBlock(), blockOf(STARTING_PUBLIC));
    CValueSet plain;
    // An entry whose TYPE is 0 is not a key pair and must not appear in the list.
    plain.SetByte(EntryTag::TYPE, 0);
    side.keys.entries = {unrelated, plain, right};

    auto wizard = side.wizard();
    wizard->SetHaveSentCarrier(true);
    wizard->SetHaveReceivedCarrier(true);
    ASSERT_TRUE(wizard->Next());
    side.chooses(answer);
    ASSERT_TRUE(wizard->Next());
    // Only the two key pairs are listed, so list row 1 is entries[2].
    EXPECT_EQ(wizard->KeyListRows(), (std::vector<std::string>{"Carol", "Bob"}));

    EXPECT_FALSE(wizard->Next()); // nothing selected: nothing happens
    EXPECT_TRUE(side.ui.messageBoxes().empty());

    // Carol's key yields a session key whose check byte differs, giving the mismatch message
    // followed by the general failure.
    wizard->SelectKeyPair(0);
    EXPECT_FALSE(wizard->Next());
    EXPECT_EQ(wizard->CurrentPage(), PkexPage::ChoosePrivateKey);
    EXPECT_EQ(side.messages(),
              (std::vector<std::string>{
                  error("An error occured.\n\nYour communication partner probably did not realize that you tried to "
                        "initiate an invisible key agreement.\n\nPKEX0006"),
                  error("Could not generate session key.\n\nPKEX0005")}));
    EXPECT_EQ(side.keys.entries[0].GetText(EntryTag::PASSWORD), "");
    EXPECT_EQ(side.keys.changes, 0);

    // The right key pair still works on the same page.
    side.ui.clearCalls();
    // The rejection leaves the page usable: the right pair now completes the agreement.
    wizard->SelectKeyPair(1);
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(side.keys.entries[2].GetText(EntryTag::PASSWORD), AGREED_PASSWORD);
    EXPECT_EQ(side.keys.changes, 1);
}

// With no stored key pairs the list is empty, and Next with an out-of-range selection does nothing
// and shows nothing.
TEST(PkexWizardTest, EmptyKeyListLetsNextDoNothing)
{
    TempFolder folder;
    const std::string answer = folder.file("answer.bmp");
    // The carrier holds no payload, but reaching the key list needs only a chosen file.
    writeFile(answer, makeBitmap(24, 64, 64));
    Side side;
    auto wizard = side.wizard();
    wizard->SetHaveSentCarrier(true);
    wizard->SetHaveReceivedCarrier(true);
    ASSERT_TRUE(wizard->Next());
    side.chooses(answer);
    ASSERT_TRUE(wizard->Next());
    EXPECT_TRUE(wizard->KeyListRows().empty());
    // Row 0 does not exist in an empty list.
    wizard->SelectKeyPair(0);
    EXPECT_FALSE(wizard->Next());
    EXPECT_TRUE(side.ui.messageBoxes().empty());

    // A chooser that returns no file keeps ChooseReceivedCarrier.
    ASSERT_TRUE(wizard->Back());
    side.chooses("");
    EXPECT_FALSE(wizard->Next());
    EXPECT_EQ(wizard->CurrentPage(), PkexPage::ChooseReceivedCarrier);
}

// The file chosen for the answer names the received carrier with only its letter case changed, and
// it is still refused before anything is written.
TEST(PkexWizardTest, AnsweringIntoTheReceivedCarrierIsRefused)
{
    TempFolder folder;
    const std::string received = folder.file("Received.BMP");
    writePayload(received, blockOf(STARTING_PUBLIC));
    const std::string before = readFile(received);

    Side side;
    auto wizard = side.wizard();
    wizard->SetHaveReceivedCarrier(true);
    ASSERT_TRUE(wizard->Next());
    side.chooses(received);
    ASSERT_TRUE(wizard->Next());
    side.random->QueueBytes(bytesOf(answeringPrivateBlock()));
    ASSERT_TRUE(wizard->Next());
    ASSERT_TRUE(wizard->Next());
    // Differs from the received name only in case.
    side.chooses(folder.file("received.bmp"));
    EXPECT_FALSE(wizard->Next());
    EXPECT_EQ(wizard->CurrentPage(), PkexPage::ChooseCarrierForPublicKey);
    EXPECT_EQ(side.messages(),
              std::vector<std::string>{error("Do not choose the same carrier file you received to hide your Public Key "
                                             "within.\n\nPlease choose a different carrier file.\n\nPKEX0002")});
    EXPECT_TRUE(side.keys.entries.empty());
    // The refusal comes before any key pair is stored and before the received carrier is touched.
    EXPECT_EQ(readFile(received), before);
}

// Each partner key outside 2 to p - 2 must stop both the answering and the completing side, with
// nothing stored or written.
TEST(PkexWizardTest, PartnerKeysOutsideTheGroupFailTheAgreement)
{
    std::string modulusLessOne(PKEX_MODULUS_TEXT);
    modulusLessOne.back() = 'E';
    for (const std::string& partner :
         {std::string("0"), std::string("1"), modulusLessOne, std::string(PKEX_MODULUS_TEXT)}) {
        SCOPED_TRACE(partner.substr(0, 8));
        // A fresh folder per key keeps each round's files apart.
        TempFolder folder;
        const std::string received = folder.file("received.bmp");
        const std::string reply = folder.file("reply.bmp");
        writePayload(received, blockOf(partner));
        writeFile(reply, makeBitmap(24, 64, 64));
        const std::string replyBefore = readFile(reply);

        // Answering: PKEX0003, no key pair kept, the reply carrier left as it was.
        Side answering;
        auto wizard = answering.wizard();
        wizard->SetHaveReceivedCarrier(true);
        ASSERT_TRUE(wizard->Next());
        answering.chooses(received);
        ASSERT_TRUE(wizard->Next());
        answering.random->QueueBytes(bytesOf(answeringPrivateBlock()));
        ASSERT_TRUE(wizard->Next());
        ASSERT_TRUE(wizard->Next());
        answering.chooses(reply);
        // The agreement fails before the reply is written, so the chosen reply carrier stays byte
        // for byte the same.
        EXPECT_FALSE(wizard->Next());
        EXPECT_EQ(answering.messages(), std::vector<std::string>{error("Could not generate session key.\n\nPKEX0003")});
        EXPECT_TRUE(answering.keys.entries.empty());
        EXPECT_EQ(readFile(reply), replyBefore);

        // Completing: PKEX0005, whatever the check byte says.
        const int check = SessionCheckByte("");
        // The check byte of the empty string is written alongside; the bad key is refused
        // regardless of its value.
        writePayload(received, blockOf(partner), &check);
        Side completing;
        CValueSet pair;
        FillPkexKeyPairEntry(pair, "Bob", "", startingPrivateBlock(), blockOf(STARTING_PUBLIC));
        completing.keys.entries = {pair};
        wizard = completing.wizard();
        wizard->SetHaveSentCarrier(true);
        wizard->SetHaveReceivedCarrier(true);
        ASSERT_TRUE(wizard->Next());
        completing.chooses(received);
        ASSERT_TRUE(wizard->Next());
        wizard->SelectKeyPair(0);
        EXPECT_FALSE(wizard->Next());
        EXPECT_EQ(completing.messages(),
                  std::vector<std::string>{error("Could not generate session key.\n\nPKEX0005")});
        EXPECT_EQ(completing.keys.entries[0].GetText(EntryTag::PASSWORD), "");
    }
}

// A carrier file that does not exist cannot be opened for writing; the page stays and no key pair
// is kept.
TEST(PkexWizardTest, CarrierThatCannotBeWrittenAndMissingMail)
{
    TempFolder folder;
    Side side;
    auto wizard = side.wizard();
    ASSERT_TRUE(wizard->Next());
    side.random->QueueBytes(bytesOf(startingPrivateBlock()));
    ASSERT_TRUE(wizard->Next());
    ASSERT_TRUE(wizard->Next());
    side.chooses(folder.file("missing.bmp"));
    EXPECT_FALSE(wizard->Next());
    EXPECT_EQ(wizard->CurrentPage(), PkexPage::ChooseCarrierForPublicKey);
    ASSERT_FALSE(side.ui.messageBoxes().empty());
    // Other boxes may come before it, so only the last message is checked.
    EXPECT_EQ(side.messages().back(), error("Internal error while Carrier Creator initialization.\n\nPKEX0004"));
    EXPECT_TRUE(side.keys.entries.empty());

    // A usable carrier on the second try; then mail is not available.
    const std::string carrier = folder.file("carrier.bmp");
    // A second try on the same page with a real bitmap succeeds and stores the pair once.
    writeFile(carrier, makeBitmap(24, 64, 64));
    side.chooses(carrier);
    ASSERT_TRUE(wizard->Next());
    EXPECT_EQ(side.keys.entries.size(), 1u);
    side.ui.clearCalls();
    // The user accepts mailing, but the mail service reports failure, so the question is followed
    // by an error.
    side.mailWorks = false;
    side.ui.queueAnswer(platform::ANSWER_YES);
    ASSERT_TRUE(wizard->Finish());
    const auto shown = side.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(side.ui.messageBoxes()[0].text,
              "Do you want Devadire to attach the file \"" + carrier
                  + "\" to an email so you can send it now?\n\nNote: You can always do that later.");
    EXPECT_EQ(shown[1],
              error("MAPI is not installed on this system. Therefore email cannot be sent by Devadire.\n\n"
                    "PKEX0007"));
}

// When the chooser asks for a conversion into another graphic format and it fails, the carrier
// with the hidden key is kept and offered for sending.
TEST(PkexWizardTest, FailedConversionKeepsTheWrittenCarrierToSend)
{
    TempFolder folder;
    const std::string written = folder.file("written.bmp");
    const std::string converted = folder.file("final.gif");
    writeFile(written, makeBitmap(24, 64, 64));
    Side side;
    auto wizard = side.wizard();
    ASSERT_TRUE(wizard->Next());
    side.random->QueueBytes(bytesOf(startingPrivateBlock()));
    ASSERT_TRUE(wizard->Next());
    ASSERT_TRUE(wizard->Next());
    // The second path names the GIF the bitmap was to be converted into.
    side.chooses(written, converted);
    ASSERT_TRUE(wizard->Next());
    // A bitmap cannot be converted into a GIF: the written carrier stays and is the one to send.
    EXPECT_TRUE(platform::exists(written));
    EXPECT_EQ(wizard->CarrierToSend(), written);
    EXPECT_EQ(readPayload(written, 256), bytesOf(blockOf(STARTING_PUBLIC)));
}

// Two completion failures: a received carrier that is missing and a readable one whose check byte
// does not match; neither writes the password.
TEST(PkexWizardTest, UnreadableReceivedCarrierAndLeftoverWorkingCopy)
{
    TempFolder folder;
    Side side;
    CValueSet pair;
    FillPkexKeyPairEntry(pair, "Bob", "", startingPrivateBlock(), blockOf(STARTING_PUBLIC));
    side.keys.entries = {pair};

    // A received carrier that is not there: the agreement fails with PKEX0005 alone.
    auto wizard = side.wizard();
    wizard->SetHaveSentCarrier(true);
    wizard->SetHaveReceivedCarrier(true);
    ASSERT_TRUE(wizard->Next());
    // The chosen file does not exist; only the general failure is shown, with no mismatch message.
    side.chooses(folder.file("gone.bmp"));
    ASSERT_TRUE(wizard->Next());
    wizard->SelectKeyPair(0);
    EXPECT_FALSE(wizard->Next());
    EXPECT_EQ(side.messages(), std::vector<std::string>{error("Could not generate session key.\n\nPKEX0005")});

    // A working copy of a received carrier that did not agree stays for another try on the page
    // and is securely deleted when the wizard is cancelled.
    const std::string copy = folder.file("copy.bmp");
    const int check = AGREED_CHECK_BYTE;
    // The copy carries the starting side's own public key, so the session key computed from it
    // does not give the stored check byte.
    writePayload(copy, blockOf(STARTING_PUBLIC), &check);
    ASSERT_TRUE(wizard->Back());
    side.chooses(copy, folder.file("answer.gif"));
    ASSERT_TRUE(wizard->Next());
    wizard->SelectKeyPair(0);
    // After the failed agreement the working copy stays, so the user can try again on this page.
    EXPECT_FALSE(wizard->Next());
    EXPECT_TRUE(platform::exists(copy));
    // Cancelling closes the wizard and deletes the leftover working copy.
    wizard->Cancel();
    EXPECT_TRUE(wizard->IsClosed());
    EXPECT_FALSE(platform::exists(copy));
    EXPECT_EQ(side.keys.entries[0].GetText(EntryTag::PASSWORD), "");
}

} // namespace
