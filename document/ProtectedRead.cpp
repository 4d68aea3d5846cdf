#include "document/ProtectedRead.h"

#include "document/PayloadTransfer.h"
#include "engine/CCryptedCarrier.h"
#include "engine/ProtectedPayload.h"

namespace devadire {

namespace {

ProtectedReadOutcome ReadSealed(const std::string& path, const std::string& password, const PayloadReader& readPayload,
                                const KeyDeriver& derive)
{
    SealedLoadOutcome loaded = LoadSealedContainer(path, password, readPayload, derive);
    ProtectedReadOutcome outcome;
    outcome.protection = Protection::Sealed;
    outcome.payload = loaded.payload;
    outcome.detail = loaded.detail;
    switch (loaded.status) {
    case SealedLoadStatus::Ok:
        outcome.status = ProtectedReadStatus::Ok;
        break;
    case SealedLoadStatus::WrongPasswordOrChanged:
        outcome.status = ProtectedReadStatus::WrongPasswordOrChanged;
        break;
    case SealedLoadStatus::Unsupported:
        outcome.status = ProtectedReadStatus::Unsupported;
        break;
    case SealedLoadStatus::Unreadable:
        outcome.status = ProtectedReadStatus::Unreadable;
        break;
    case SealedLoadStatus::PayloadFailed:
        outcome.status = ProtectedReadStatus::PayloadFailed;
        break;
    }
    return outcome;
}

} // namespace

ProtectedReadOutcome ReadProtectedPayload(const std::string& path, const std::string& password,
                                          const PayloadReader& readPayload, const ProtectedReadOptions& options)
{
    if (IsSealedContainerFile(path))
        return ReadSealed(path, password, readPayload, options.derive);

    ProtectedReadOutcome outcome;
    CCryptedCarrier carrier;
    if (!carrier.Open(path, OpenMode::Read, options.callback, password, LENGTH_NOT_GIVEN, true,
                      options.containerExtension, options.bitIndex, true)) {
        outcome.status = ProtectedReadStatus::Refused;
        return outcome;
    }
    CarrierSource engine(carrier);
    VerifyingPayloadSource source(engine, PlainStreamHeader(password, carrier.Version(), carrier.Remaining()));
    outcome.payload = readPayload(source);
    source.Drain();
    carrier.Close();

    auto verdict = source.Verify(password, options.derive);
    if (verdict.isError()) {
        outcome.status = ProtectedReadStatus::Unreadable;
        outcome.detail = verdict.error().message;
    } else if (verdict.value() == IntegrityVerdict::Changed) {
        outcome.status = ProtectedReadStatus::Changed;
    } else if (outcome.payload.status != PayloadStatus::Ok) {
        outcome.status = ProtectedReadStatus::PayloadFailed;
    } else {
        outcome.protection = verdict.value() == IntegrityVerdict::Intact ? Protection::Intact : Protection::Unprotected;
    }
    return outcome;
}

} // namespace devadire
