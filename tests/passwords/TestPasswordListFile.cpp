/*
 * Checks saving a password list through CPasswordListFile and opening it again, then the choices
 * DefaultPasswordFile makes about a default list file. Document assembles a document with scripted
 * components: the members are constructed in declaration order, and the constructor then registers
 * and creates the scripted password and carrier-creator components. sampleList holds an entry with
 * a multi-line field and an expiry, plus one of unknown type 7 with non-UTF-8 bytes, so a round
 * trip shows all of these survive unchanged.
 */
#include "passwords/CPasswordListFile.h"
#include "passwords/DefaultPasswordFile.h"

#include "components/CComponentSet.h"
#include "components/ScriptedComponents.h"
#include "engine/DocumentResult.h"
#include "platform/RegistryStore.h"
#include "platform/ScriptedUserInterface.h"
#include "shred/CSecureSpace.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace devadire;
using namespace devadire::test;

namespace {

// A document with scripted components, as the desktop application sets one up.
struct Document
{
    // The initialiser list relies on the declaration order below. space needs home and ui, doc
    // needs components, space and ui, and file needs doc, so reordering the members would hand
    // them unconstructed objects.
    Document()
        : space(WipeSettings{&ui, platform::Language::English, 4096, {}}, platform::RegistryStore(home.path()))
        , doc(components, space, ui, [](const EngineNotice&) { return 0; })
        , file(doc)
    {
        // The factories capture this and return the shared scripted components, so a test can
        // reach the same instances through password and chooser.
        components.SetPasswordFactory([this] { return password; });
        components.SetCarrierCreatorFactory([this] { return chooser; });
        EXPECT_TRUE(components.Create(ComponentKind::Password));
        EXPECT_TRUE(components.Create(ComponentKind::CarrierCreator));
    }
    // The document is reset before the members are destroyed; the result is ignored.
    ~Document() { (void)doc.Reset(); }

    int32_t save(const std::string& target, DocumentKind kind, const std::string& pass)
    {
        CDevadireDoc::SaveRequest request;
        request.kind = kind;
        request.target = target;
        request.password = pass;
        return file.Save(request);
    }

    TempFolder home;
    platform::ScriptedUserInterface ui;
    CComponentSet components;
    std::shared_ptr<CScriptedPasswordComponent> password = std::make_shared<CScriptedPasswordComponent>();
    std::shared_ptr<CAcceptingCarrierCreator> chooser = std::make_shared<CAcceptingCarrierCreator>();
    CSecureSpace space;
    CDevadireDoc doc;
    CPasswordListFile file;
};

CPasswordList sampleList()
{
    CPasswordList list;
    CPasswordEntry bank;
    bank.SetType(EntryType::BANK_ACCOUNT);
    bank.SetText(EntryTag::DESCRIPTION, "Bank");
    bank.SetText(EntryTag::PASSWORD, "1234");
    bank.SetText(EntryTag::TANS, "111\r\n222");
    bank.SetExpiry(CValueDate(2031, 12, 24));
    list.AddEntry(bank);
    CPasswordEntry odd;
    odd.SetType(7);
    odd.SetText(EntryTag::DESCRIPTION, "K\xF6ln"); // Windows-1252 bytes stay as they are
    list.AddEntry(odd);
    return list;
}

} // namespace

TEST(CPasswordListFile, ListSurvivesAContainerAndACarrier)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        DocumentKind kind;
    };
    const Case cases[] = {
        {"passwords.vef", "", DocumentKind::Container},
        {"picture.bmp", makeBitmap(24, 200, 150), DocumentKind::Carrier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder files;
        std::string target = files.file(c.name);
        if (!c.bytes.empty())
            writeFile(target, c.bytes);
        CPasswordList written = sampleList();
        {
            // The writer lives only in this block, so it is destroyed before the reader opens the
            // file and no in-memory state can pass between them.
            Document writer;
            writer.file.List() = written;
            ASSERT_TRUE(writer.file.List().IsModified());
            ASSERT_EQ(writer.save(target, c.kind, "list password"), DocumentResult::OK);
            EXPECT_FALSE(writer.file.List().IsModified());
        }
        Document reader;
        ASSERT_EQ(reader.file.Open(target, SecretString("list password")), DocumentResult::OK);
        const CPasswordList& read = reader.file.List();
        EXPECT_FALSE(read.IsModified());
        ASSERT_EQ(read.GetCount(), 2u);
        // A saved list is no longer marked modified, so the flag is cleared on the expected copy
        // before the comparison.
        written.SetModified(false);
        EXPECT_EQ(CTypedValue::Compare(read, written), 0);
        EXPECT_EQ(read.GetEntry(0).GetText(EntryTag::TANS), "111\r\n222");
        EXPECT_EQ(read.GetEntry(1).GetType(), 7);
        EXPECT_EQ(reader.file.Path(), target);
    }
}

TEST(CPasswordListFile, FailedOpenKeepsTheListAndSaysWhy)
{
    TempFolder files;
    std::string target = files.file("kept.vef");
    {
        Document writer;
        writer.file.List() = sampleList();
        ASSERT_EQ(writer.save(target, DocumentKind::Container, "right"), DocumentResult::OK);
    }
    Document reader;
    reader.file.List().AddEntry(CPasswordEntry());
    int32_t result = reader.file.Open(target, SecretString("wrong"));
    EXPECT_NE(result, DocumentResult::OK);
    // The reader's list had one entry before the failed open and still has it afterwards.
    EXPECT_EQ(reader.file.List().GetCount(), 1u);
    EXPECT_EQ(reader.file.Open(files.file("missing.vef"), SecretString("right")) == DocumentResult::OK, false);

    EXPECT_EQ(CPasswordListFile::OpenFailureText("/a/b.vef", 5), "Could not open file \"/a/b.vef\". Error code 5.");
}

TEST(DefaultPasswordFile, FirstOpeningAndTheOfferToMakeTheFileTheDefault)
{
    TempFolder files;
    std::string existing = files.file("list.vef");
    writeFile(existing, "x");

    // An empty default path gives the welcome text, and an absent path gives FileMissing. An
    // existing file gives OpenFile with its path in the text.
    FirstOpeningDecision welcome = DecideFirstOpening("");
    EXPECT_EQ(welcome.action, FirstOpening::Welcome);
    EXPECT_EQ(welcome.text.rfind("Welcome to Devadire II Password Management.\n", 0), 0u);
    FirstOpeningDecision missing = DecideFirstOpening(files.file("gone.vef"));
    EXPECT_EQ(missing.action, FirstOpening::FileMissing);
    EXPECT_EQ(missing.text, "Password Management could not find the file \"" + files.file("gone.vef") + "\".");
    EXPECT_EQ(DecideFirstOpening(files.path()).action, FirstOpening::FileMissing) << "a folder is no file";
    FirstOpeningDecision open = DecideFirstOpening(existing);
    EXPECT_EQ(open.action, FirstOpening::OpenFile);
    EXPECT_NE(open.text.find(existing), std::string::npos);

    // An existing file is offered as the default only when it differs from the current default and
    // that default is empty or missing. A missing file is never offered.
    EXPECT_TRUE(ShouldOfferAsDefault("", existing));
    EXPECT_TRUE(ShouldOfferAsDefault(files.file("gone.vef"), existing));
    EXPECT_FALSE(ShouldOfferAsDefault(existing, existing));
    EXPECT_FALSE(ShouldOfferAsDefault("", files.file("gone.vef")));

    platform::ScriptedUserInterface ui;
    PasswordFileSettings settings;
    ui.queueAnswer(platform::ANSWER_NO);
    EXPECT_FALSE(OfferAsDefault(ui, settings, existing));
    EXPECT_EQ(settings.defaultFile, "");
    ui.queueAnswer(platform::ANSWER_YES);
    EXPECT_TRUE(OfferAsDefault(ui, settings, existing));
    EXPECT_EQ(settings.defaultFile, existing);
    EXPECT_EQ(ui.messageBoxes().back().text.rfind("Do you want to set the current file as the standard", 0), 0u);
    EXPECT_FALSE(OfferAsDefault(ui, settings, existing)) << "not asked again once the default exists";
    // Every question was met by a queued scripted answer.
    EXPECT_EQ(ui.unscriptedQuestions(), 0u);

    CValueSet broadcast;
    settings.askForDefaultFile = 1;
    // The settings survive being written into a value set and read back, including
    // askForDefaultFile.
    WritePasswordFileSettings(settings, broadcast);
    PasswordFileSettings read = ReadPasswordFileSettings(broadcast);
    EXPECT_EQ(read.defaultFile, existing);
    EXPECT_EQ(read.askForDefaultFile, 1);
}
