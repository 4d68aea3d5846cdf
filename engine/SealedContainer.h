#pragma once

#include "engine/Payload.h"
#include "engine/ProtectedPayload.h"
#include "seal/KeyDerivation.h"

#include <functional>
#include <string>

namespace devadire {

// Saving and loading a sealed container file (layout in seal/SealedStream.h) around the payload
// code, which is the same as for the classic format.

// True when the file at `path` starts with the sealed container's clear text; false when it does
// not, or cannot be read.
bool IsSealedContainerFile(const std::string& path);

// Judges the payload of a file just written, read back from the file: true when it is what was
// written.
using ReadBackCheck = std::function<bool(IPayloadSource& payload)>;

// Writes a sealed container at `path` so that it appears complete or not at all: the key is
// derived once (slow), `writePayload` writes the whole payload into the sink it is given, and the
// file replaces `path` only when all of it was written and synced. A failure of the payload
// writer is returned as it is; a file that cannot be written or a key that cannot be derived is
// WriteFailed, with the reason in `detail`.
//
// With `readsBack`, the finished file is opened again before it replaces `path` (with the key
// derived for the write, so the derivation runs once) and its payload handed to `readsBack`. A
// file that does not open or that `readsBack` refuses is NotReadBack, and `path` stays as it was.
PayloadOutcome SaveSealedContainer(const std::string& path, const std::string& password,
                                   const PayloadWriter& writePayload, const KdfParameters& parameters = KDF_DEFAULT,
                                   const KeyDeriver& derive = DeriveKey, const ReadBackCheck& readsBack = {});

enum class SealedLoadStatus {
    Ok,
    WrongPasswordOrChanged, // nothing read may be used: the password is wrong or the file changed
    Unsupported, // a version, algorithm or parameters this program does not know
    Unreadable, // the file cannot be opened or read, or the key cannot be derived
    PayloadFailed, // every byte was authentic, but the payload reader failed (see `payload`)
};

struct SealedLoadOutcome
{
    SealedLoadStatus status = SealedLoadStatus::Ok;
    PayloadOutcome payload;
    std::string detail;
};

// Opens the sealed container at `path` (deriving the key: slow, also for a wrong password) and
// hands its payload to `readPayload`. Ok only when the payload reader succeeded and the stream
// ended right after the payload with its final chunk. Whatever `readPayload` restored must be
// discarded for any other status.
SealedLoadOutcome LoadSealedContainer(const std::string& path, const std::string& password,
                                      const PayloadReader& readPayload, const KeyDeriver& derive = DeriveKey);

} // namespace devadire
