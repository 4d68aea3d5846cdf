/*
 * Reads a protected payload from either format: a file that starts as a sealed container goes to
 * the sealed loader, whose statuses are mapped one to one, and any other file is opened through
 * the engine's carrier and read through a verifying source that sees every payload byte. The
 * payload reader only ever sees an IPayloadSource, so the same reader serves both paths. On the
 * classic path the verdict is taken after the stream has been drained and the carrier closed, and
 * a changed stream outranks a failed payload.
 */
#include "engine/ProtectedRead.h"

#include "engine/CCryptedCarrier.h"
#include "engine/ProtectedPayload.h"
#include "platform/Wipe.h"

#include <algorithm>
#include <cstring>

namespace devadire {

namespace {

// The engine's stream as a payload source, read in portions of at most 4096 bytes.
class EngineSource final : public IPayloadSource
{
public:
    explicit EngineSource(CCryptedCarrier& carrier)
        : m_carrier(carrier)
    { }
    ~EngineSource() override { WipeBuffer(m_buffer, sizeof m_buffer); }

    bool Read(void* bytes, size_t count) override
    {
        auto* out = static_cast<uint8_t*>(bytes);
        while (count > 0) {
            // A refill happens only once every buffered byte is taken; when the carrier cannot
            // supply the bytes still asked for, the read as a whole fails.
            if (m_at == m_filled && !Fill())
                return false;
            const size_t take = std::min(count, m_filled - m_at);
            std::memcpy(out, m_buffer + m_at, take);
            m_at += take;
            out += take;
            count -= take;
        }
        return true;
    }
    // Counts the bytes still buffered as well as those the carrier has not yet handed out: 904
    // left in the carrier plus 100 unread in the buffer gives 1004.
    uint64_t Remaining() const override { return m_carrier.Remaining() + (m_filled - m_at); }

private:
    bool Fill()
    {
        // Asks for a full buffer or the rest of the stream: with 5000 bytes left the first fill
        // takes 4096 and the next 904. Nothing left, or a short read, means the stream ended
        // early.
        const size_t want = std::min<size_t>(sizeof m_buffer, m_carrier.Remaining());
        if (want == 0 || m_carrier.Read(m_buffer, want) < want)
            return false;
        m_at = 0;
        m_filled = want;
        return true;
    }

    CCryptedCarrier& m_carrier;
    uint8_t m_buffer[4096] = {};
    size_t m_at = 0;
    size_t m_filled = 0;
};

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
    EngineSource engine(carrier);
    // The header is built before anything is read, from the version and length the carrier reports
    // at open, because Remaining falls as the payload is consumed.
    VerifyingPayloadSource source(engine, PlainStreamHeader(password, carrier.Version(), carrier.Remaining()));
    outcome.payload = readPayload(source);
    // Verify depends on Drain having run first. The carrier is closed only after that, so the slow
    // key derivation inside Verify runs with the file already closed.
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
