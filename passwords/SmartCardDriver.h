#pragma once

#include <cstdint>

// The entry point of the smart-card driver library (libscard32.so), exported as "SCardComand".
//
// `command` is a zero-terminated text command of at most 255 characters. `input` holds
// *inputLength bytes passed with the command. The driver writes at most *outputSize bytes to
// `output`: a zero-terminated text, or for "Card,MemRead" the card data. The three reserved
// values are set to 0 by the caller before each call (the first two point to the same value);
// a driver may ignore them. The result is 0 on success.
extern "C" {
typedef int32_t (*SCardCommandFunction)(uint32_t* reserved1, uint32_t* reserved2, const char* command,
                                        const uint8_t* input, uint32_t* inputLength, uint8_t* output,
                                        uint32_t* outputSize, uint32_t* reserved3);
}

namespace devadire {

inline constexpr const char* SMART_CARD_LIBRARY = "libscard32.so";
inline constexpr const char* SMART_CARD_ENTRY = "SCardComand";
// Names another driver library (a path) in place of the one searched for.
inline constexpr const char* SMART_CARD_LIBRARY_VARIABLE = "DEVADIRE_SCARD_LIBRARY";

} // namespace devadire
