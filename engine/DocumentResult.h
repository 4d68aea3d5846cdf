#pragma once

#include <cstdint>

namespace devadire {

// Result codes of the document operations (load, save), shown by ShowEngineError.
namespace DocumentResult {
inline constexpr int32_t OK = 0;
inline constexpr int32_t NO_CARRIER = 1;
inline constexpr int32_t NO_PASSWORD = 2;
inline constexpr int32_t REFUSED = 3; // the engine refused the file and said why
inline constexpr int32_t NOT_ACCESSIBLE = 4; // a file is missing or cannot be read
inline constexpr int32_t DAMAGED = 5;
inline constexpr int32_t NO_TEMPORARY = 6; // the working folder or a file in it cannot be created
inline constexpr int32_t CONVERSION_FAILED = 7;
inline constexpr int32_t CHECK_FAILED = 8; // the carrier chooser's check refused the carrier
inline constexpr int32_t UNKNOWN = 9;
inline constexpr int32_t CARRIER_NOT_READY = 10;
inline constexpr int32_t FILE_TOO_LARGE = 11; // a file of 4 GiB or more cannot be stored
inline constexpr int32_t WRITE_FAILED = 12; // the target could not be written; it is unchanged
inline constexpr int32_t CHANGED = 13; // the integrity record does not match: changed since it was saved
inline constexpr int32_t WRONG_PASSWORD_OR_CHANGED = 14; // a sealed file did not open with this password
inline constexpr int32_t UNSTORABLE_NAME = 15; // a name would not come back the same; nothing written
inline constexpr int32_t TARGET_BUSY = 16; // another program is writing the target; it is unchanged
inline constexpr int32_t NOT_READ_BACK = 17; // the written file does not read back as written
inline constexpr int32_t CANCELLED = 18; // the user stopped the operation; nothing of it is left behind
} // namespace DocumentResult

} // namespace devadire
