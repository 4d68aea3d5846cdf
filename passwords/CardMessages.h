#pragma once

#include "platform/Environment.h"

#include <cstdint>
#include <string>

namespace devadire {

// The messages of the smart-card store, numbered 1 to 7, in UTF-8; empty for other numbers.
std::string CardMessage(int number, platform::Language language);
std::string CardMessage(int number);

// The driver set-up's messages: 1 asks whether to search the serial ports, 2 says that no drive
// was found.
std::string DriverMessage(int number, platform::Language language);
std::string DriverMessage(int number);

// The card message shown for the result of an open; 0 for results that show none (1 success,
// 7 no reader, and codes outside the table).
int CardMessageForOpenCode(int32_t code);

} // namespace devadire
