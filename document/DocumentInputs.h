#pragma once

#include "platform/Wipe.h"

#include <string>

namespace devadire {

class CComponentSet;

// What a caller asks the user before a document operation, through the Password component.

// The password of the existing protected file at `path`, asked with `prompt`. Empty when the user
// gave none.
SecretString AskExistingPassword(CComponentSet& components, const std::string& path, const std::string& prompt);

// A new password for `target`: "%s" in `prompt` becomes the file's name; without a prompt the
// dialog says that none was given. Empty when the user gave none.
SecretString AskNewPassword(CComponentSet& components, const std::string& target, const std::string& prompt);

} // namespace devadire
