/*
 * Checks ChangePassword against a real CDevadireDoc in a temporary home folder, with scripted
 * password and carrier-creator components whose answers the tests queue in advance. ChangePassword
 * reports NothingOpen when no document is loaded or saved, NoPassword when the password prompt is
 * cancelled, and Changed when a new password is given. Each outcome comes with one message box in
 * the language passed in. The change is only written by the next Save, which the second test
 * proves by reopening the file under both passwords.
 */
#include "app/ChangePassword.h"

#include "components/CComponentSet.h"
#include "components/ScriptedComponents.h"
#include "document/CDevadireDoc.h"
#include "platform/ScriptedUserInterface.h"
#include "shred/CSecureSpace.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace devadire;
using namespace devadire::platform;
using devadire::test::TempFolder;
using devadire::test::writeFile;

namespace {

// Members are built in declaration order, so home, ui and components must come before space and
// doc, whose constructors take them.
struct OpenDocument
{
    OpenDocument()
        : space(WipeSettings{&ui, Language::English, 4096, {}}, RegistryStore(home.path()))
        , doc(components, space, ui, {})
    {
        // The factories hand out the shared scripted objects, so answers queued on password and
        // chooser reach the components that Create installs.
        components.SetPasswordFactory([this] { return password; });
        components.SetCarrierCreatorFactory([this] { return chooser; });
        EXPECT_TRUE(components.Create(ComponentKind::Password));
        EXPECT_TRUE(components.Create(ComponentKind::CarrierCreator));
    }
    ~OpenDocument() { (void)doc.Reset(); }

    int32_t load(const std::string& path, const std::string& pass)
    {
        CDevadireDoc::LoadRequest request;
        request.path = path;
        request.password = pass;
        // One CHECK_USABLE answer is queued before every Load, so each load finds an answer
        // waiting if it asks the carrier chooser.
        chooser->QueueAnswer({ICarrierCreatorComponent::CHECK_USABLE, {}});
        return doc.Load(request);
    }

    TempFolder home;
    ScriptedUserInterface ui;
    CComponentSet components;
    std::shared_ptr<CScriptedPasswordComponent> password = std::make_shared<CScriptedPasswordComponent>();
    std::shared_ptr<CScriptedCarrierCreator> chooser = std::make_shared<CScriptedCarrierCreator>();
    CSecureSpace space;
    CDevadireDoc doc;
};

} // namespace

TEST(ChangePassword, NothingOpenOrNoPasswordChangesNothing)
{
    OpenDocument document;
    // With nothing loaded or saved, the call stops before prompting: the password component
    // records no run, and the message comes in German because German is passed.
    EXPECT_EQ(ChangePassword(document.doc, document.components, document.ui, Language::German),
              PasswordChange::NothingOpen);
    EXPECT_EQ(document.password->Runs().size(), 0u);

    TempFolder files;
    std::string target = files.file("kept.vef");
    ASSERT_TRUE(document.doc.EnsureWorkFolder());
    writeFile(document.doc.WorkFolder() + "/letter", "dear");
    CDevadireDoc::SaveRequest save;
    save.target = target;
    save.password = "first";
    ASSERT_EQ(document.doc.Save(save), DocumentResult::OK);
    // Cancelling the prompt after the document was saved under first yields NoPassword and an
    // English message.
    document.password->QueueCancel();
    EXPECT_EQ(ChangePassword(document.doc, document.components, document.ui, Language::English),
              PasswordChange::NoPassword);
    auto boxes = document.ui.messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Es wurde keine Datei geöffnet.");
    EXPECT_EQ(boxes[1].text, "You did not enter a password. The password has not been changed.");
    ASSERT_EQ(document.password->Runs().size(), 1u);
    // The single run carries prompt text naming the saved file, and its byte field 100 is zero for
    // this new-password prompt.
    EXPECT_EQ(document.password->Runs()[0].GetText(1), "Please enter the NEW password for kept.vef.");
    EXPECT_EQ(document.password->Runs()[0].GetByte(100), 0) << "asked as a new password";

    // An unchanged document with its old password is not written again.
    CDevadireDoc::SaveRequest again;
    again.kind = DocumentKind::Container;
    std::string before = test::readFile(target);
    ASSERT_EQ(document.doc.Save(again), DocumentResult::OK);
    EXPECT_EQ(test::readFile(target), before);
}

TEST(ChangePassword, TheNextSaveRewritesTheFileUnderTheNewPassword)
{
    TempFolder files;
    std::string target = files.file("changed.vef");
    {
        OpenDocument writer;
        ASSERT_TRUE(writer.doc.EnsureWorkFolder());
        writeFile(writer.doc.WorkFolder() + "/letter", "dear");
        CDevadireDoc::SaveRequest save;
        save.target = target;
        save.password = "first";
        ASSERT_EQ(writer.doc.Save(save), DocumentResult::OK);
    }
    {
        OpenDocument document;
        ASSERT_EQ(document.load(target, "first"), DocumentResult::OK);
        // The queued second is what the prompt returns; the following Save, with only the kind
        // set, writes the file under that password.
        document.password->QueuePassword("second");
        EXPECT_EQ(ChangePassword(document.doc, document.components, document.ui, Language::English),
                  PasswordChange::Changed);
        ASSERT_EQ(document.ui.messageBoxes().size(), 1u);
        EXPECT_EQ(document.ui.messageBoxes()[0].text, "The password has been changed.");
        CDevadireDoc::SaveRequest save;
        save.kind = DocumentKind::Container;
        ASSERT_EQ(document.doc.Save(save), DocumentResult::OK);
    }
    OpenDocument reader;
    // A fresh document refuses the old password and opens with the new one, with the saved content
    // intact.
    EXPECT_EQ(reader.load(target, "first"), DocumentResult::REFUSED);
    ASSERT_EQ(reader.load(target, "second"), DocumentResult::OK);
    EXPECT_EQ(test::readFile(reader.doc.WorkFolder() + "/letter"), "dear");
}
