#pragma once

#include "platform/UserInterface.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace devadire {

// What the engine tells its caller while it works. `first` and `second` carry numbers; the
// wrong-password notice carries the password and the file path as texts instead, valid only for
// the duration of the call.
struct EngineNotice
{
    int32_t kind = 0;
    int64_t first = 0;
    int64_t second = 0;
    std::string_view password;
    std::string_view path;
};

// Returns the caller's answer (6 yes, 7 no for questions; ignored otherwise).
using EngineCallback = std::function<int32_t(const EngineNotice&)>;

namespace EngineKind {
inline constexpr int32_t PROGRESS = 0; // first: total, second: done
inline constexpr int32_t SLOW_STEP = 1; // first: 1 begin, 0 end
inline constexpr int32_t MESSAGE = 2; // first: message code, second: 0 or QUESTION_FLAGS
inline constexpr int32_t OPERATION_BEGIN = 4; // sent by the document operations
inline constexpr int32_t OPERATION_END = 5;
inline constexpr int32_t OPERATION_DONE = 6;
inline constexpr int32_t SHREDDING = 7;
inline constexpr int32_t WRONG_PASSWORD = 8; // password and path in the notice's texts
inline constexpr int32_t PUMP = 9; // between the pieces of a long transfer: keep the user interface alive
} // namespace EngineKind

inline constexpr int64_t QUESTION_FLAGS = 52; // a yes/no question
using platform::ANSWER_NO; // 7
using platform::ANSWER_YES; // 6

namespace EngineMessageCode {
inline constexpr int32_t CONVERT_8_BIT = 0;
inline constexpr int32_t CONVERT_4_BIT = 1;
inline constexpr int32_t CONVERSION_FAILED = 2;
inline constexpr int32_t NOT_A_BITMAP = 3;
inline constexpr int32_t NOT_A_WAV = 4;
inline constexpr int32_t NOT_A_VOC = 5;
inline constexpr int32_t LINE_TOO_LONG = 6;
inline constexpr int32_t UNKNOWN_CARRIER = 7;
inline constexpr int32_t WRONG_PASSWORD_OR_NO_DATA = 8;
inline constexpr int32_t BITMAP_NOT_SUPPORTED = 9;
inline constexpr int32_t BITMAP_COMPRESSED = 10;
inline constexpr int32_t NEWER_VERSION = 11;
inline constexpr int32_t CARRIER_TOO_SMALL = 12;
inline constexpr int32_t CANNOT_OPEN = 13;
} // namespace EngineMessageCode

} // namespace devadire
