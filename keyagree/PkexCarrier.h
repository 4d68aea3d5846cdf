#pragma once

#include "engine/CCryptedCarrier.h"
#include "engine/EngineCallback.h"
#include "keyagree/KeyBlock.h"
#include "platform/UserInterface.h"
#include "values/CValueSet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace devadire {

// String-table texts of the agreement's check-byte result.
inline constexpr uint32_t STRING_CHECK_BYTE_MISMATCH = 1316;
inline constexpr uint32_t STRING_CHECK_BYTE_MATCH = 1317;

// The carrier payloads: the starting side's public key block; the answering side's check byte
// followed by its public key block. Both are hidden without a stream header under the fixed
// password "KZ", extension argument "VEF" and bit offset 0. The answer is written and read in two
// calls, the check byte and then the key block: without a stream header the spread of the hidden
// bits follows what remains at each call, so the pieces are part of the format.
inline constexpr size_t PKEX_START_PAYLOAD_SIZE = KEY_BLOCK_SIZE;
inline constexpr size_t PKEX_ANSWER_PAYLOAD_SIZE = KEY_BLOCK_SIZE + 1;
inline constexpr const char* PKEX_CARRIER_PASSWORD = "KZ";
inline constexpr const char* PKEX_CARRIER_EXTENSION = "VEF";

// Opens `path` for a PKEx payload of `payloadSize` bytes (mode Read or Write) with the fixed
// carrier settings. A failed open must still be closed.
bool OpenPkexCarrier(CCryptedCarrier& carrier, const std::string& path, OpenMode mode, size_t payloadSize,
                     bool allowConversion, const EngineCallback& callback);

// A received carrier as the carrier chooser answered it: the file to read (A) and, when the
// chooser prepared A as a working copy of another file, that file (B).
struct ReceivedCarrier
{
    std::string toRead;
    std::string asChosen;

    bool isWorkingCopy() const { return !asChosen.empty(); }
    // B when there is one, else A.
    const std::string& toShow() const { return asChosen.empty() ? toRead : asChosen; }
};

// What the agreement steps need from the application.
struct PkexServices
{
    platform::IUserInterface& ui;
    EngineCallback engineCallback;
};

// Derives the session password from a received carrier and stores it in `entry` (tag 200):
// reads the partner's public key block (after a check byte when `expectCheckByte`), computes
// the agreed value with `privateKeyText` and maps it to the password. With a check byte the
// password's check byte must equal the received one: the match is shown with string 1317, a
// mismatch with string 1316 and "PKEX0006" as an error, and the step fails. Conversion of the
// carrier is allowed only when it is not a working copy; a working copy is securely deleted once
// the agreement has succeeded. Fails (leaving `entry` as it was) when the carrier cannot be read,
// the partner's key is not usable or the computation fails.
bool AgreeFromCarrier(PkexServices& services, std::string_view privateKeyText, CValueSet& entry,
                      const ReceivedCarrier& carrier, bool expectCheckByte);

} // namespace devadire
