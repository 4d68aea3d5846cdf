#pragma once

#include "platform/Environment.h"
#include "platform/UserInterface.h"

#include <cstdint>
#include <string>

namespace devadire {

// The wiper's own messages, numbered as users and support know them.
enum class WiperMessage : uint8_t {
    FolderNotShredded = 1,
    FolderNotRemoved = 2,
    DeletionFailed = 3,
    ShreddingFailed = 4,
    FileNotOpened = 5,
    FileNotClosed = 6,
    WriteFailed = 7,
};

// The text in `language` with "%s" where the path goes; empty for a language without texts.
std::string WiperMessageText(WiperMessage message, platform::Language language);

// The eight-character reference code that ends the message ("SAPI0001"...).
const char* WiperReferenceCode(WiperMessage message);

// The text with the path filled in (its control characters shown as escapes, so that a name
// cannot forge lines of the message), an empty line, and the reference code.
std::string FormatWiperMessage(WiperMessage message, platform::Language language, const std::string& path);

// Shows FormatWiperMessage with an error icon.
void ShowWiperMessage(platform::IUserInterface& userInterface, platform::Language language, WiperMessage message,
                      const std::string& path);

} // namespace devadire
