#pragma once

#include "app/LocalisedStrings.h"
#include "engine/DocumentResult.h"
#include "platform/UserInterface.h"

#include <cstdint>
#include <string>

namespace devadire {

inline constexpr int ENGINE_MESSAGE_COUNT = 25;

// The engine's own message table, 1..ENGINE_MESSAGE_COUNT, in English or German; empty for any
// other number or language.
std::string EngineMessage(int number, Language language);

// The text ShowEngineError shows for a result code: the engine message, a blank line and
// "(VEF error <code>)".
std::string EngineErrorText(int32_t code, Language language);

// Shows the message box for a document result code and returns 1, or 0 when it stays quiet:
// with `quiet`, codes 1, 2, 3, 10 and CANCELLED show nothing (the user cancelled, or the engine
// already explained the refusal).
int ShowEngineError(int32_t code, bool quiet, platform::IUserInterface& ui, Language language);

} // namespace devadire
