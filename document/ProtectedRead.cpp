/*
 * Reads a protected file's payload through a reader the caller supplies, either with the
 * sealed-container loader or through the engine's carrier stream, and turns the result into a
 * ProtectedReadStatus. Both paths wrap the reader in a cancel check whose stopped flag tells a
 * user's cancel apart from a payload failure. On the engine path the reader consumes a verifying
 * source; after the reader ends, the rest of the stream is drained so that the integrity verdict
 * covers the whole file, and only then is the carrier closed and the verdict taken.
 */
#include "document/ProtectedRead.h"

#include "document/PayloadTransfer.h"
#include "engine/CCryptedCarrier.h"
#include "engine/ProtectedPayload.h"

namespace devadire {

namespace {

// Gives no further bytes once the caller asked to stop: the payload reader then ends at its next
// piece, and what it wrote so far is thrown away with the failed read.
class CancellableSource final : public IPayloadSource
{
public:
    CancellableSource(IPayloadSource& inner, const std::function<bool()>& cancelled)
        : m_inner(inner)
        , m_cancelled(cancelled)
    { }
    bool Read(void* bytes, size_t count) override
    {
        // The stop is sticky: once cancelled has returned true, every later Read fails, even if
        // cancelled would return false again.
        if (!m_stopped && m_cancelled && m_cancelled())
            m_stopped = true;
        return !m_stopped && m_inner.Read(bytes, count);
    }
    uint64_t Remaining() const override { return m_inner.Remaining(); }
    bool Stopped() const { return m_stopped; }

private:
    IPayloadSource& m_inner;
    const std::function<bool()>& m_cancelled;
    bool m_stopped = false;
};

// The payload reader behind the cancel check; `stopped` tells afterwards whether it was cancelled.
PayloadReader cancellableReader(const PayloadReader& readPayload, const std::function<bool()>& cancelled, bool& stopped)
{
    // The lambda holds the reader, the cancel function and the flag by reference, so all three
    // must outlive every call of the returned reader; stopped is set only after readPayload
    // returns.
    return [&readPayload, &cancelled, &stopped](IPayloadSource& source) {
        CancellableSource checked(source, cancelled);
        PayloadOutcome outcome = readPayload(checked);
        stopped = checked.Stopped();
        return outcome;
    };
}

ProtectedReadOutcome ReadSealed(const std::string& path, const std::string& password, const PayloadReader& readPayload,
                                const ProtectedReadOptions& options)
{
    bool stopped = false;
    SealedLoadOutcome loaded = LoadSealedContainer(
        path, password, cancellableReader(readPayload, options.cancelled, stopped), options.derive);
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
        // A payload failure counts as a cancel only when the cancel check had stopped the source;
        // any other failure stays PayloadFailed.
        outcome.status = stopped ? ProtectedReadStatus::Cancelled : ProtectedReadStatus::PayloadFailed;
        break;
    }
    return outcome;
}

} // namespace

ProtectedReadOutcome ReadProtectedPayload(const std::string& path, const std::string& password,
                                          const PayloadReader& readPayload, const ProtectedReadOptions& options)
{
    // Sealed files use their own loader, so the callback, containerExtension and bitIndex options
    // matter only on the engine path below.
    if (IsSealedContainerFile(path))
        return ReadSealed(path, password, readPayload, options);

    ProtectedReadOutcome outcome;
    CCryptedCarrier carrier;
    // A file the engine will not open ends as Refused, with no payload and no detail.
    if (!carrier.Open(path, OpenMode::Read, options.callback, password, LENGTH_NOT_GIVEN, true,
                      options.containerExtension, options.bitIndex, true)) {
        outcome.status = ProtectedReadStatus::Refused;
        return outcome;
    }
    CarrierSource engine(carrier);
    // The reader reads through the verifying source, which is given a header built from the
    // password, the engine's version and the stream's length.
    VerifyingPayloadSource source(engine, PlainStreamHeader(password, carrier.Version(), carrier.Remaining()));
    bool stopped = false;
    outcome.payload = cancellableReader(readPayload, options.cancelled, stopped)(source);
    if (stopped) {
        // Judging the file would mean reading the rest of it, which is what the user stopped.
        carrier.Close();
        outcome.status = ProtectedReadStatus::Cancelled;
        return outcome;
    }
    // Drain reads whatever the reader left, so Verify judges the whole stream; the carrier must
    // still be open while it does.
    source.Drain();
    carrier.Close();

    // A Verify error or a Changed verdict takes precedence over a payload failure, so a changed
    // file reports Changed even when the reader also failed.
    auto verdict = source.Verify(password, options.derive);
    if (verdict.isError()) {
        outcome.status = ProtectedReadStatus::Unreadable;
        outcome.detail = verdict.error().message;
    } else if (verdict.value() == IntegrityVerdict::Changed) {
        outcome.status = ProtectedReadStatus::Changed;
    } else if (outcome.payload.status != PayloadStatus::Ok) {
        outcome.status = ProtectedReadStatus::PayloadFailed;
    } else {
        // An Intact verdict marks the payload Intact; any other verdict that is not Changed marks
        // it Unprotected.
        outcome.protection = verdict.value() == IntegrityVerdict::Intact ? Protection::Intact : Protection::Unprotected;
    }
    return outcome;
}

} // namespace devadire
