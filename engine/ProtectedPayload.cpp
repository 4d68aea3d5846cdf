/*
 * Adds an integrity record to a payload on the way out and checks one on the way in.
 * SigningPayloadSink passes every byte to a signer and on to its target, always holding back the
 * newest four. Its Finish checks whether those four are the end marker. If they are, it builds the
 * stream header for the full length, writes the signer's record and only then the marker, so the
 * record sits just before the end. WithIntegrityRecord wraps a payload writer so that Finish runs
 * after a successful write. VerifyingPayloadSource hands every byte it reads to a verifier, and
 * its Drain reads whatever is left so that the verifier covers the whole stream.
 */
#include "engine/ProtectedPayload.h"

#include "engine/CCryptedCarrier.h"
#include "engine/PasswordCheck.h"
#include "platform/LittleEndian.h"
#include "platform/Wipe.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace devadire {

StreamHeaderBytes PlainStreamHeader(const std::string& password, uint8_t version, uint32_t dataLength)
{
    StreamHeaderBytes header{};
    header[0] = PasswordCheckByte(password);
    header[1] = version;
    // The stored length counts four bytes beyond dataLength; Finish keeps dataLength at most
    // UINT32_MAX - 4, so this sum does not wrap.
    writeLe32(&header[2], dataLength + 4);
    return header;
}

bool SigningPayloadSink::Write(const void* bytes, size_t count)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    const size_t total = m_heldSize + count;
    // While the new bytes still fit the holding space, nothing reaches the signer or the target
    // yet.
    if (total <= m_held.size()) {
        std::memcpy(m_held.data() + m_heldSize, data, count);
        m_heldSize = total;
        return true;
    }
    // Release the oldest bytes so that exactly the newest four stay held.
    const size_t release = total - m_held.size();
    // Example: with one byte held and ten written, total is 11 and release is 7, one from the held
    // byte and six from the new data; the last four new bytes become the held ones.
    const size_t fromHeld = std::min(release, m_heldSize);
    const size_t fromData = release - fromHeld;
    // The signer sees the bytes in stream order, held ones before new ones, just as the target
    // receives them.
    m_signer.Update(m_held.data(), fromHeld);
    m_signer.Update(data, fromData);
    if (fromHeld > 0 && !m_target.Write(m_held.data(), fromHeld))
        return false;
    if (fromData > 0 && !m_target.Write(data, fromData))
        return false;
    m_written += release;
    std::memmove(m_held.data(), m_held.data() + fromHeld, m_heldSize - fromHeld);
    m_heldSize -= fromHeld;
    std::memcpy(m_held.data() + m_heldSize, data + fromData, count - fromData);
    m_heldSize += count - fromData;
    return true;
}

ErrorOr<void> SigningPayloadSink::Finish(const std::string& password, const KdfParameters& parameters,
                                         const KeyDeriver& derive)
{
    // A payload shorter than four bytes, or one whose last four bytes are not marker 0, is passed
    // through without a record.
    if (m_heldSize != m_held.size() || readLe32(m_held.data()) != static_cast<uint32_t>(RECORD_END)) {
        // Not a sequence of records (a raw stream): there is no end marker to put the record
        // in front of, so the bytes go on as they are.
        if (m_heldSize > 0 && !m_target.Write(m_held.data(), m_heldSize))
            return Error::withMessage("the payload could not be written");
        m_written += m_heldSize;
        m_heldSize = 0;
        return {};
    }
    // The length counts every byte already written, the integrity record and the end marker still
    // held.
    const uint64_t length = m_written + INTEGRITY_RECORD_SIZE + m_held.size();
    if (length > UINT32_MAX - 4)
        return Error::withMessage("the payload is too long for the stream header");
    const StreamHeaderBytes header = PlainStreamHeader(password, STREAM_VERSION, static_cast<uint32_t>(length));
    auto record = m_signer.Finish(password, {header.data(), header.size()}, parameters, derive);
    if (record.isError())
        return record.error();
    // Writing the record before the held marker makes it one more record that a reader meets
    // before marker 0.
    if (!m_target.Write(record.value().data(), record.value().size()) || !m_target.Write(m_held.data(), 4))
        return Error::withMessage("the integrity record could not be written");
    m_written = length;
    return {};
}

PayloadWriter WithIntegrityRecord(PayloadWriter writePayload, const std::string& password,
                                  const KdfParameters& parameters, KeyDeriver derive)
{
    return [writePayload = std::move(writePayload), secret = SecretString(password), parameters,
            derive = std::move(derive)](IPayloadSink& target) {
        SigningPayloadSink signing(target);
        // A failed payload is returned as it is; Finish is not called, so the held bytes never
        // reach the target.
        PayloadOutcome outcome = writePayload(signing);
        if (outcome.status != PayloadStatus::Ok)
            return outcome;
        auto finished = signing.Finish(secret.str(), parameters, derive);
        if (finished.isError()) {
            outcome.status = PayloadStatus::WriteFailed;
            outcome.detail = finished.error().message;
        }
        return outcome;
    };
}

VerifyingPayloadSource::VerifyingPayloadSource(IPayloadSource& source, const StreamHeaderBytes& header)
    : m_source(source)
    , m_header(header)
{ }

bool VerifyingPayloadSource::Read(void* bytes, size_t count)
{
    // A read past the end would fail after taking the bytes that are there, and the verifier
    // would never see them: refuse it before anything is taken, so that Drain still finds them.
    if (count > m_source.Remaining() || !m_source.Read(bytes, count))
        return false;
    m_verifier.Update(bytes, count);
    return true;
}

bool VerifyingPayloadSource::Drain()
{
    // Drain reads through Read so that every remaining byte also reaches the verifier; the buffer
    // is wiped because it may hold payload bytes.
    std::vector<uint8_t> portion(4096);
    bool complete = true;
    while (m_source.Remaining() > 0) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(portion.size(), m_source.Remaining()));
        if (!Read(portion.data(), take)) {
            complete = false;
            break;
        }
    }
    WipeBuffer(portion.data(), portion.size());
    return complete;
}

} // namespace devadire
