/*
 * Changes the open document's password in four steps: refuse when nothing is open, ask the
 * Password component for a new password, hand it to the document, and report the outcome. Each
 * exit shows exactly one message box and returns the matching PasswordChange value.
 */
#include "app/ChangePassword.h"

#include "app/EngineMessages.h"
#include "components/ComponentCalls.h"
#include "document/CDevadireDoc.h"
#include "platform/UserInterface.h"
#include "platform/Wipe.h"

namespace devadire {

namespace {

// Numbers in the EngineMessage table, from the prompt that contains %s through to the success
// notice.
constexpr int MESSAGE_NEW_PASSWORD_PROMPT = 11;
constexpr int MESSAGE_NOTHING_OPEN = 12;
constexpr int MESSAGE_NO_PASSWORD = 13;
constexpr int MESSAGE_NOT_CHANGED = 14;
constexpr int MESSAGE_CHANGED = 15;

} // namespace

PasswordChange ChangePassword(CDevadireDoc& document, CComponentSet& components, platform::IUserInterface& ui,
                              Language language)
{
    using platform::MessageButtons;
    using platform::MessageIcon;
    if (document.Kind() == DocumentKind::None) {
        ui.messageBox(EngineMessage(MESSAGE_NOTHING_OPEN, language), MessageButtons::Ok, MessageIcon::Information);
        return PasswordChange::NothingOpen;
    }
    PasswordRequest request;
    request.file = document.TargetPath();
    request.purpose = PasswordPurpose::New;
    request.prompt = FormatString(EngineMessage(MESSAGE_NEW_PASSWORD_PROMPT, language), document.DisplayName());
    SecretString password = AskPassword(components, request);
    // An empty answer leaves the document untouched, so the old password stays in force.
    if (password.str().empty()) {
        ui.messageBox(EngineMessage(MESSAGE_NO_PASSWORD, language), MessageButtons::Ok, MessageIcon::Information);
        return PasswordChange::NoPassword;
    }
    if (!document.SetPassword(password.str())) {
        // The failure text gets a blank line and CHANGE_PASSWORD_FAILURE_KEY appended, and it uses
        // the error icon instead of the information icon used on the other paths.
        ui.messageBox(EngineMessage(MESSAGE_NOT_CHANGED, language) + "\n\n" + CHANGE_PASSWORD_FAILURE_KEY,
                      MessageButtons::Ok, MessageIcon::Error);
        return PasswordChange::Failed;
    }
    ui.messageBox(EngineMessage(MESSAGE_CHANGED, language), MessageButtons::Ok, MessageIcon::Information);
    return PasswordChange::Changed;
}

} // namespace devadire
