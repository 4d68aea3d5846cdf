#pragma once

#include "app/LocalisedStrings.h"

namespace devadire {

class CComponentSet;
class CDevadireDoc;

namespace platform {
class IUserInterface;
}

inline constexpr const char* CHANGE_PASSWORD_FAILURE_KEY = "VENF0002";

enum class PasswordChange {
    NothingOpen, // no protected file is open
    NoPassword, // the user gave no password
    Changed, // the next save writes the file under the new password
    Failed,
};

// Asks for a new password for the open document through the Password component and sets it for
// the next save, telling the user the outcome in a message box. Every copy of the new password is
// wiped.
PasswordChange ChangePassword(CDevadireDoc& document, CComponentSet& components, platform::IUserInterface& ui,
                              Language language);

} // namespace devadire
