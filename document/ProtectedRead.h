#pragma once

#include "engine/EngineCallback.h"
#include "engine/Payload.h"
#include "engine/SealedContainer.h"
#include "seal/KeyDerivation.h"

#include <cstdint>
#include <functional>
#include <string>

namespace devadire {

// How a protected file that was read is protected against changes.
enum class Protection {
    Sealed, // a sealed container: every byte authenticated
    Intact, // classic, with an integrity record that matches
    Unprotected, // classic without an integrity record: open it, but say so
};

enum class ProtectedReadStatus {
    Ok,
    Refused, // the classic engine refused the file (wrong password, not a carrier, ...) and said why
    Changed, // classic: the integrity record does not match
    WrongPasswordOrChanged, // sealed: the password is wrong or the file was changed
    Unsupported, // sealed: a version or parameters this program does not know
    Unreadable, // the file cannot be read, or the key cannot be derived
    PayloadFailed, // the payload reader failed on a file that is not known to be changed (see `payload`)
    Cancelled, // the caller asked to stop before the payload was read to its end
};

struct ProtectedReadOutcome
{
    ProtectedReadStatus status = ProtectedReadStatus::Ok;
    Protection protection = Protection::Unprotected;
    PayloadOutcome payload;
    std::string detail;
};

struct ProtectedReadOptions
{
    EngineCallback callback; // the classic engine's notices; none: silent
    std::string containerExtension = "VEF";
    int32_t bitIndex = 0;
    KeyDeriver derive = DeriveKey;
    // Asked before every piece the payload reader takes; true stops the read (Cancelled). The rest
    // of the file is then neither read nor judged.
    std::function<bool()> cancelled;
};

// Reads the payload of a protected file: a sealed container (recognised by its first bytes,
// whatever its name) or a classic container or carrier through the engine. `readPayload` gets the
// payload bytes; for a classic file every byte also goes through the integrity verifier, and what
// the payload reader leaves unread is read after it, so that the file is judged by its real end.
//
// Ok only when the payload was read and the file is sealed, intact or unprotected (`protection`).
// For any other status whatever `readPayload` produced must be thrown away: nothing of a changed
// file may reach the user. A changed file is Changed even when the change also broke the payload.
ProtectedReadOutcome ReadProtectedPayload(const std::string& path, const std::string& password,
                                          const PayloadReader& readPayload, const ProtectedReadOptions& options = {});

} // namespace devadire
