#pragma once

#include "document/DocumentKind.h"
#include "engine/CCryptedCarrier.h"
#include "engine/EngineCallback.h"
#include "engine/Payload.h"
#include "engine/ProtectedPayload.h"
#include "engine/StoredNames.h"
#include "platform/UserInterface.h"
#include "platform/Wipe.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devadire {

class CComponentSet;

// The engine's stream as a payload source, read in portions of at most 4096 bytes.
class CarrierSource final : public IPayloadSource
{
public:
    explicit CarrierSource(CCryptedCarrier& carrier)
        : m_carrier(carrier)
    { }
    ~CarrierSource() override;

    bool Read(void* bytes, size_t count) override;
    uint64_t Remaining() const override { return m_carrier.Remaining() + (m_filled - m_at); }

private:
    bool Fill();

    CCryptedCarrier& m_carrier;
    uint8_t m_buffer[4096] = {};
    size_t m_at = 0;
    size_t m_filled = 0;
};

// Holds a payload in memory until the carrier for it is known: blocks of 64 KiB, each wiped when
// the sink goes, so growing never leaves an unwiped copy behind. Refuses bytes beyond `limit`.
class MemorySink final : public IPayloadSink
{
public:
    explicit MemorySink(uint64_t limit)
        : m_limit(limit)
    { }
    ~MemorySink() override;
    MemorySink(const MemorySink&) = delete;
    MemorySink& operator=(const MemorySink&) = delete;

    bool Write(const void* bytes, size_t count) override;
    uint64_t Size() const { return m_size; }
    // Whether bytes were refused because the limit was reached.
    bool Overflowed() const { return m_overflowed; }
    // Hands the bytes on in order, in pieces of at most `portion` bytes; false when `write` refuses one.
    bool Replay(size_t portion, const std::function<bool(const uint8_t*, size_t)>& write) const;

private:
    struct Block
    {
        std::unique_ptr<uint8_t[]> bytes;
        size_t used = 0;
    };
    uint64_t m_limit;
    uint64_t m_size = 0;
    bool m_overflowed = false;
    std::vector<Block> m_blocks;
};

// Sends the whole payload into `sink`.
using PayloadProducer = std::function<PayloadOutcome(IPayloadSink&)>;

// Where and how a payload is stored.
struct StoreRequest
{
    DocumentKind kind = DocumentKind::Container;
    std::string target; // empty for a carrier: the carrier chooser picks or makes one
    std::string temporaryCopy; // a converted copy of the carrier from an earlier choice, or empty
    SecretString password; // empty: the store ends with NO_PASSWORD
    // Sealed applies to containers; a carrier is always written classic. Classic payloads end
    // with the integrity record.
    ProtectionFormat format = ProtectionFormat::Classic;
    Embedding embedding = Embedding::Matching; // how bits go into sound and picture samples
    ICarrierReview* review = nullptr; // shown a sound or picture carrier before it is replaced
    // What the producer will store, checked (sizes, names) before anything is written.
    std::vector<PayloadRoot> sources;
    std::function<bool()> cancelled; // asked before every piece; true stops the store
};

struct StoreOutcome
{
    int32_t result = 0; // DocumentResult
    PayloadOutcome payload;
    std::string target; // where the payload went
    uint64_t length = 0; // payload bytes stored
    std::string temporaryCopy; // the carrier chooser's converted copy, converted back onto the target
    std::string failedPath; // the file that made the store fail, for messages
    std::vector<NameCheck> names; // for UNSTORABLE_NAME: the names that would not come back
    std::string problem; // for TARGET_BUSY: why the target could not be locked
};

// Writes the payload once: straight into a container (its length is set in its header when it
// is complete), or compressed into memory first for a carrier, whose spread needs the length.
// Before anything is written the sources are checked (FILE_TOO_LARGE, UNSTORABLE_NAME) and the
// target is locked against other writers for the whole store (TARGET_BUSY when another one
// holds it past the wait). The target is replaced only when everything was written, and what
// was written is read back (length, check byte, and every record where that is affordable):
// NOT_READ_BACK when it does not read back as written. A sealed container is read back before
// it replaces the target, so that the old file then stays. The carrier chooser (for carriers) and
// the graphic converter come from `components`; the engine's notices go to `callback`.
StoreOutcome StorePayload(const StoreRequest& request, const PayloadProducer& produce, CComponentSet& components,
                          platform::IUserInterface& ui, const EngineCallback& callback);

// The payload that fits into `path` as a carrier, or -1. Only the engine's own capacity: no
// chooser is asked.
int64_t EngineCarrierCapacity(const std::string& path);

// Sends a notice of `kind` with `first` to `callback` when there is one.
int32_t SendNotice(const EngineCallback& callback, int32_t kind, int64_t first);

// Sends the PUMP notice between pieces of a payload.
PumpMessages PumpThrough(const EngineCallback& callback);

// The DocumentResult for a payload that failed.
int32_t ResultForPayload(const PayloadOutcome& outcome);

struct ProtectedReadOutcome;
// The DocumentResult for reading a protected file.
int32_t ResultForRead(const ProtectedReadOutcome& outcome);

} // namespace devadire
