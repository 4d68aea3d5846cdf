/*
 * Reads and writes an encrypted byte stream, either as a container file of its own or hidden in a
 * carrier: in one bit of sound or picture units, or in tabs and spaces at the ends of text lines.
 * Open classifies the target and opens the file. It works out the capacity and writes or checks
 * the 6-byte stream header (check byte, version, 32-bit length), and Close finishes a write. Read
 * and Write encrypt with the data keystream and pass bytes to the handler for the carrier type. A
 * write goes to a working copy that FinishWrite puts in place only after every check passes. Both
 * ciphers, the position and the counters are shared state that every transfer advances, so calls
 * must come in stream order.
 */
#include "engine/CCryptedCarrier.h"

#include "engine/LittleEndian.h"
#include "engine/PasswordCheck.h"
#include "engine/TextCarrier.h"
#include "engine/WorkingCopyHook.h"
#include "platform/Wipe.h"

#include <libdeflate.h>

#include <algorithm>
#include <cassert>
#include <vector>

namespace devadire {

using namespace EngineMessageCode;

namespace {

// Upper bound for the number of units a single hidden bit may be chosen from; ComputeSpread clamps
// to 1..MAX_SPREAD.
constexpr uint32_t MAX_SPREAD = 100;
// Stream bytes embedded per pass, so that the carrier buffer stays small whatever the caller's count.
constexpr size_t SAMPLE_PIECE = 4096;

// Saturates rather than wraps, so free space or a file longer than 4 GiB reports 0xFFFFFFFF
// instead of a small number.
uint32_t clamp32(uint64_t value)
{
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

// The file format of a sound or picture carrier type.
CarrierFormat sampleFormat(CarrierType type)
{
    // Any type other than Voc or Wav maps to Bitmap, so callers pass only sample carrier types
    // here.
    if (type == CarrierType::Voc)
        return CarrierFormat::Voc;
    if (type == CarrierType::Wav)
        return CarrierFormat::Wav;
    return CarrierFormat::Bitmap;
}

// Header bytes that tell what the units of a plain-layout carrier hold.
constexpr size_t UNIT_HEADER_SIZE = 64;

} // namespace

CCryptedCarrier::CCryptedCarrier()
{
    // Stays -1 until RecordStatus replaces the whole status.
    m_status.modificationTime.seconds = -1;
}

CCryptedCarrier::~CCryptedCarrier()
{
    // Close runs first so that a pending write is finished or its working copy removed before the
    // secrets are wiped.
    Close();
    m_type = CarrierType::Unknown;
    ResetCounters();
    WipeString(m_path);
    WipeString(m_password);
}

void CCryptedCarrier::ResetCounters()
{
    m_skip = 0;
    m_unitBits = 0;
    m_maxLineLength = 0;
    m_fileLength = 0;
    m_bitIndex = 0;
    m_totalLength = 0;
    m_spread = 1;
    m_version = 0;
    m_capacity = 0;
    m_remaining = 0;
    m_spreadFixed = false;
}

// Returns the callback's answer, or 0 when no callback is set. Only a wrong-password notice
// carries the password and path.
int32_t CCryptedCarrier::Notify(int32_t kind, int64_t first, int64_t second)
{
    EngineNotice notice;
    notice.kind = kind;
    notice.first = first;
    notice.second = second;
    if (kind == EngineKind::WRONG_PASSWORD) {
        notice.password = m_password;
        notice.path = m_path;
    }
    return m_callback ? m_callback(notice) : 0;
}

bool CCryptedCarrier::Refuse(int32_t messageCode)
{
    // Set for every mode, so after a refusal Write fails and FinishWrite never renames.
    m_writeFailed = true; // a refused write must never be put in place at Close
    Notify(EngineKind::MESSAGE, messageCode, 0);
    return false;
}

bool CCryptedCarrier::RefuseWrongPassword()
{
    Notify(EngineKind::WRONG_PASSWORD, 0, 0);
    return Refuse(WRONG_PASSWORD_OR_NO_DATA);
}

void CCryptedCarrier::SendProgress()
{
    // Reports the total and the bytes done so far; with no known total nothing is sent.
    if (m_totalLength != 0)
        Notify(EngineKind::PROGRESS, m_totalLength, static_cast<int64_t>(m_totalLength) - m_remaining);
}

// Case-insensitive suffix test: "data.vef" matches the default ".VEF", and an extension longer
// than the path never matches.
bool CCryptedCarrier::IsContainerPath() const
{
    std::string upperPath = m_path;
    std::string upperExtension = m_containerExtension;
    for (auto* text : {&upperPath, &upperExtension})
        std::transform(text->begin(), text->end(), text->begin(), [](unsigned char c) { return std::toupper(c); });
    return upperPath.size() >= upperExtension.size()
        && upperPath.compare(upperPath.size() - upperExtension.size(), upperExtension.size(), upperExtension) == 0;
}

bool CCryptedCarrier::RecordStatus()
{
    auto status = platform::getStatus(m_path);
    if (status.isError())
        return false;
    m_status = status.releaseValue();
    m_statusRecorded = true;
    return true;
}

bool CCryptedCarrier::Open(const std::string& path, OpenMode mode, EngineCallback callback, std::string password,
                           int64_t dataLength, bool withHeader, const std::string& containerExtension, int32_t bitIndex,
                           bool allowConversion)
{
    // Finishes or discards anything left from an earlier Open, so one object can be reused.
    Close();
    assert(bitIndex >= 0 && bitIndex <= 7);
    // The mask keeps the index in 0..7 even where the assert is compiled out.
    m_bitIndex = bitIndex & 7;
    m_allowConversion = allowConversion;
    m_containerExtension = containerExtension.empty() ? ".VEF" : containerExtension;
    // A write replaces the file by its finished copy: through a link, that must be the link's target.
    m_path = mode == OpenMode::Write && platform::isSymbolicLink(path) ? platform::resolvedPath(path) : path;
    m_mode = mode;
    m_type = CarrierType::Unknown;
    m_spreadFixed = false;
    m_spread = 1;
    m_totalLength = 0;
    m_version = 0;
    m_writeFailed = false;
    m_statusRecorded = false;
    m_lengthGiven = dataLength != LENGTH_NOT_GIVEN;
    m_lengthPending = false;
    m_checksumData = false;
    m_dataChecksum = 0;
    m_dataBytesWritten = 0;
    // The parameter has been moved from; the wiper below clears m_password on every return from
    // Open, so the password lives only while Open runs, after the keys are set from it.
    m_password = std::move(password);
    WipeString(password);
    struct PasswordWiper
    {
        std::string& text;
        ~PasswordWiper() { WipeString(text); }
    } wiper{m_password};

    // Upper limit keeps dataLength + 4, the value stored in the header, within 32 bits. The
    // callback is stored first so the refusal reaches the caller.
    if (m_lengthGiven && (dataLength < 0 || dataLength > 0xFFFFFFFFll - 4)) {
        m_callback = std::move(callback);
        return Refuse(CARRIER_TOO_SMALL);
    }

    // Only a regular file can be a container or carrier. A FIFO would block the first read, a
    // device never end; a folder has no bytes at all. Checked before anything opens the path.
    auto standing = platform::entryStatus(path, platform::FollowLinks::Yes);
    if (!standing.isError()
        && (standing.value().kind == platform::EntryKind::Folder
            || standing.value().kind == platform::EntryKind::Other)) {
        m_callback = std::move(callback);
        return Refuse(CANNOT_OPEN);
    }

    // Capacity of a container path is the free space plus the size of the file it would replace.
    // This path returns before the callback is stored or the keys are set.
    if (mode == OpenMode::Capacity && IsContainerPath()) {
        uint64_t space = platform::freeSpace32(path);
        if (platform::isRegularFile(path)) {
            auto status = platform::getStatus(path);
            if (!status.isError())
                space += status.value().size;
        }
        m_capacity = clamp32(space);
        m_type = CarrierType::Container;
        return true;
    }

    m_callback = std::move(callback);
    m_dataCipher.SetKey(m_password);
    m_positionCipher.SetKey(m_password + CStreamCipher::POSITION_KEY_SUFFIX);

    // On failure any working copy made during classification is removed; the refusal has been
    // reported already.
    if (!ClassifyCarrier(mode)) {
        DiscardWorkingCopy();
        return false;
    }
    if (!OpenForTransfer(mode)) {
        DiscardWorkingCopy();
        return Refuse(CANNOT_OPEN);
    }
    m_open = true;

    // Capacity in stream bytes.
    uint64_t capacity = 0;
    // Capacity counts stream bytes. A container loses its 25-byte text, a text carrier holds one
    // byte per line, and a sample carrier needs unitBits bytes per stream byte (8 units of
    // unitBits/8 bytes each). Example: 16-bit units, length 100044, skip 44 gives 6250 bytes.
    if (m_type == CarrierType::Container) {
        if (mode == OpenMode::Read)
            capacity = m_fileLength > CONTAINER_TEXT_SIZE ? m_fileLength - CONTAINER_TEXT_SIZE : 0;
        else
            capacity = platform::freeSpace32(m_dataPath);
    } else if (m_type == CarrierType::Text) {
        capacity = m_fileLength;
    } else {
        capacity = m_fileLength > m_skip ? (m_fileLength - m_skip) / m_unitBits : 0;
    }
    m_capacity = clamp32(capacity);
    m_remaining = m_capacity;

    // A carrier that cannot hold even the 6-byte header can hold no stream, so a read reports it
    // as wrong password or no data.
    if (m_capacity < STREAM_HEADER_SIZE) {
        if (mode == OpenMode::Capacity) {
            m_capacity = 0;
            m_remaining = 0;
            return true;
        }
        if (mode == OpenMode::Read)
            return RefuseWrongPassword();
        return Refuse(CARRIER_TOO_SMALL);
    }

    if (mode == OpenMode::Write && withHeader) {
        // The header goes through Write, so it is encrypted and counted against m_remaining and
        // m_capacity like data. Spread is not fixed yet, so it takes the first units at spread 1.
        uint8_t check = PasswordCheckByte(m_password);
        if (!Write(&check, 1))
            return Refuse(CANNOT_OPEN);
        m_version = STREAM_VERSION;
        if (!Write(&m_version, 1))
            return Refuse(CANNOT_OPEN);
        // Example: dataLength 1000 makes m_remaining 1004, and 1004 is the length stored.
        if (m_lengthGiven)
            m_remaining = static_cast<uint32_t>(dataLength + 4);
        // A container whose length is not known yet gets a zero length now and the real one when
        // it is finished: the zero bytes encrypt to the keystream at that place.
        m_lengthPending = m_type == CarrierType::Container && !m_lengthGiven;
        uint8_t bytes[4];
        writeLe32(bytes, m_lengthPending ? 0 : m_remaining);
        if (!Write(bytes, 4))
            return Refuse(CANNOT_OPEN);
        // Set only after the header is written, so the checksum covers the bytes from
        // CONTAINER_DATA_OFFSET on.
        m_checksumData = m_type == CarrierType::Container;
    } else if (mode == OpenMode::Write) {
        if (m_lengthGiven)
            m_remaining = static_cast<uint32_t>(dataLength);
    } else if (mode == OpenMode::Read && withHeader) {
        uint8_t check = 0;
        // Read decrypts, so the check byte compares with the byte derived from the password given
        // now.
        if (Read(&check, 1) != 1 || check != PasswordCheckByte(m_password))
            return RefuseWrongPassword();
        uint8_t version = 0;
        if (Read(&version, 1) != 1)
            return RefuseWrongPassword();
        m_version = version;
        // A version above STREAM_VERSION, compared as signed bytes, is refused as newer rather
        // than as a wrong password.
        if (static_cast<int8_t>(version) > static_cast<int8_t>(STREAM_VERSION))
            return Refuse(NEWER_VERSION);
        uint8_t bytes[4] = {};
        if (Read(bytes, 4) != 4)
            return RefuseWrongPassword();
        uint32_t stored
            = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        // The header is never trusted: one wrong password in 256 passes the check byte, and a
        // length that leaves nothing or more than the carrier holds cannot be real data.
        if (stored <= 4 || stored - 4 > m_capacity)
            return RefuseWrongPassword();
        // The stored length includes its own 4 bytes: stored 1004 leaves 1000 bytes to read.
        m_remaining = stored - 4;
    } else if (mode == OpenMode::Read) {
        if (m_lengthGiven)
            m_remaining = static_cast<uint32_t>(dataLength);
    } else if (withHeader) {
        // Capacity mode with a header reports what is left for data: 6 bytes fewer, and 25 more
        // for a container's text.
        uint32_t deduction
            = m_type == CarrierType::Container ? CONTAINER_TEXT_SIZE + STREAM_HEADER_SIZE : STREAM_HEADER_SIZE;
        m_capacity = m_capacity > deduction ? m_capacity - deduction : 0;
        m_remaining = m_capacity;
    }

    m_totalLength = m_remaining;
    // A read is not refused here, since Read already limits each call to m_remaining.
    if (m_capacity < m_remaining && mode != OpenMode::Read)
        return Refuse(CARRIER_TOO_SMALL);

    bool samples = m_type == CarrierType::Voc || m_type == CarrierType::Wav || m_type == CarrierType::Bitmap;
    // Fixed after the header, so the spread is computed from the units left behind it and the
    // bytes still to transfer.
    if (samples && mode != OpenMode::Capacity) {
        m_spreadFixed = true;
        ComputeSpread();
    }
    return true;
}

void CCryptedCarrier::ComputeSpread()
{
    // Stream bytes that fit at spread 1 from the current position, divided over the bytes still to
    // go. Example: 6247 such bytes for 1000 remaining gives spread 6; 0 remaining gives 1.
    uint64_t units = m_fileLength > m_position ? (m_fileLength - m_position) / m_unitBits : 0;
    uint64_t spread = m_remaining ? units / m_remaining : 1;
    m_spread = static_cast<uint32_t>(std::clamp<uint64_t>(spread, 1, MAX_SPREAD));
}

bool CCryptedCarrier::OpenForTransfer(OpenMode mode)
{
    using platform::FileMode;
    // Each branch opens m_dataPath, the target for reads and the working copy for writes.
    auto openData = [&](FileMode fileMode) {
        auto file = platform::File::open(m_dataPath, fileMode);
        if (file.isError())
            return false;
        m_file = file.releaseValue();
        return true;
    };

    if (m_type == CarrierType::Container) {
        if (mode == OpenMode::Read) {
            if (!openData(FileMode::Read))
                return false;
        } else {
            // The new container grows in a working copy beside the target.
            if (!CreateWorkingCopy() || !openData(FileMode::ReadWrite))
                return false;
            // The new container starts with its text; the seek below then places the stream header
            // right after it in both modes.
            if (m_file.write(CONTAINER_TEXT, CONTAINER_TEXT_SIZE).isError())
                return false;
        }
        return !m_file.seek(CONTAINER_TEXT_SIZE).isError();
    }

    if (m_type == CarrierType::Text) {
        if (mode == OpenMode::Write) {
            // The working copy is rewritten from its start while the original is read line by line
            // through m_source.
            if (!CreateWorkingCopy() || !openData(FileMode::ReadWrite))
                return false;
            auto source = platform::File::open(m_path, FileMode::Read);
            if (source.isError())
                return false;
            m_source = source.releaseValue();
            m_lines = std::make_unique<LineReader>(m_source);
        } else {
            if (!openData(FileMode::Read))
                return false;
            m_lines = std::make_unique<LineReader>(m_file);
        }
        return true;
    }

    if (!openData(mode == OpenMode::Write ? FileMode::ReadWrite : FileMode::Read))
        return false;
    m_unitValues = UnitValues{};
    m_bitsHidden = 0;
    if (mode == OpenMode::Write) {
        // Matching needs to know what kind of value each unit holds; the first 64 bytes of the
        // file describe that. Random bits are created only when the units are sample values.
        if (m_embedding == Embedding::Matching) {
            uint8_t header[UNIT_HEADER_SIZE] = {};
            auto got = m_file.read(header, sizeof header);
            if (got.isError())
                return false;
            m_unitValues = DescribeUnitValues(sampleFormat(m_type), header, got.value(), m_unitBits);
            if (m_unitValues.samples() && !m_random)
                m_random = std::make_unique<RandomBits>();
        }
        if (m_review)
            m_review->Prepared(m_dataPath, sampleFormat(m_type));
    }
    // m_position always starts at the skip, the first unit after the carrier's own header.
    m_position = m_skip;
    return !m_file.seek(m_skip).isError();
}

uint8_t CCryptedCarrier::NextChoosingByte()
{
    uint8_t byte = 0;
    // Version 17 chooses units from the separate position keystream. Older streams take the
    // choosing bytes from the data keystream, after the bytes already used for the call's data.
    if (m_version == STREAM_VERSION)
        m_positionCipher.Crypt(byte);
    else
        m_dataCipher.Crypt(byte);
    return byte;
}

bool CCryptedCarrier::Write(const void* buffer, size_t count)
{
    if (!m_open || m_mode != OpenMode::Write || m_writeFailed)
        return false;
    // A container of unknown length has the disk's free space as m_remaining; a larger write fails
    // as a whole instead of being cut.
    if (m_lengthPending && count > m_remaining) {
        // More than the disk holds: a container whose length is set at the end is never cut short.
        m_writeFailed = true;
        return false;
    }
    // Otherwise a count beyond the declared length is cut to what remains; the call still returns
    // true.
    count = std::min<size_t>(count, m_remaining);
    if (count == 0)
        return true;
    // A copy is encrypted, so the caller's const buffer stays untouched; the copy is wiped after
    // use.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + count);
    m_dataCipher.CryptBuffer(bytes.data(), count);
    bool stored = false;
    switch (m_type) {
    case CarrierType::Container:
        stored = WriteContainer(bytes.data(), count);
        break;
    case CarrierType::Text:
        stored = WriteText(bytes.data(), count);
        break;
    default:
        stored = WriteSamples(bytes.data(), count);
        break;
    }
    WipeBuffer(bytes.data(), bytes.size());
    if (!stored) {
        m_writeFailed = true;
        return false;
    }
    // Both counters fall only after the bytes were stored.
    m_capacity -= static_cast<uint32_t>(count);
    m_remaining -= static_cast<uint32_t>(count);
    SendProgress();
    return true;
}

size_t CCryptedCarrier::Read(void* buffer, size_t count)
{
    if (!m_open || m_mode != OpenMode::Read)
        return 0;
    // The count is cut to the stream's remaining length, so nothing past its end is read as data.
    count = std::min<size_t>(count, m_remaining);
    if (count == 0)
        return 0;
    // The data keystream for the whole call comes first, before any position keystream.
    std::vector<uint8_t> keystream(count, 0);
    m_dataCipher.CryptBuffer(keystream.data(), count);
    auto* out = static_cast<uint8_t*>(buffer);
    size_t delivered = 0;
    switch (m_type) {
    case CarrierType::Container:
        delivered = ReadContainer(out, count);
        break;
    case CarrierType::Text:
        delivered = ReadText(out, count);
        break;
    default:
        delivered = ReadSamples(out, count);
        break;
    }
    // Any byte a handler left at 0 (past a short read) comes back as the plain keystream byte.
    for (size_t index = 0; index < count; ++index)
        out[index] ^= keystream[index];
    WipeBuffer(keystream.data(), keystream.size());
    // m_remaining falls by the full count even when fewer bytes were delivered; m_capacity cannot
    // go below 0.
    m_capacity -= static_cast<uint32_t>(std::min<size_t>(count, m_capacity));
    m_remaining -= static_cast<uint32_t>(count);
    SendProgress();
    return delivered;
}

size_t CCryptedCarrier::ReadContainer(uint8_t* buffer, size_t count)
{
    auto got = m_file.read(buffer, count);
    size_t delivered = got.isError() ? 0 : got.value();
    // The part of the buffer after a short read is zeroed, so the caller never sees old memory
    // there.
    std::fill(buffer + delivered, buffer + count, 0);
    return delivered;
}

bool CCryptedCarrier::ContainerDataMatches(const std::string& path, uint64_t bytes, uint32_t checksum)
{
    auto opened = platform::File::open(path, platform::FileMode::Read);
    if (opened.isError())
        return false;
    platform::File& file = opened.value();
    auto length = file.length();
    // The file must be exactly CONTAINER_DATA_OFFSET plus `bytes` long: extra or missing bytes
    // fail before any CRC is computed.
    if (length.isError() || length.value() != CONTAINER_DATA_OFFSET + bytes
        || file.seek(CONTAINER_DATA_OFFSET).isError())
        return false;
    // Read in 256 KiB blocks, so any size of container is checked with fixed memory.
    std::vector<uint8_t> block(256 * 1024);
    uint32_t found = 0;
    uint64_t left = bytes;
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), left));
        auto got = file.read(block.data(), want);
        if (got.isError() || got.value() != want)
            return false;
        found = libdeflate_crc32(found, block.data(), want);
        left -= want;
    }
    return found == checksum;
}

bool CCryptedCarrier::WriteContainer(const uint8_t* buffer, size_t count)
{
    if (m_file.write(buffer, count).isError())
        return false;
    if (m_checksumData) {
        m_dataChecksum = libdeflate_crc32(m_dataChecksum, buffer, count);
        m_dataBytesWritten += count;
    }
    return true;
}

size_t CCryptedCarrier::ReadText(uint8_t* buffer, size_t count)
{
    std::string line;
    std::string end;
    size_t delivered = count;
    // Each line carries one byte in its last 8 characters, bit 0 first: a tab is 1, anything else
    // 0. After the first line that cannot be read or is shorter than 8 characters, every later
    // byte stays 0 and the call reports 0 delivered.
    for (size_t index = 0; index < count; ++index) {
        buffer[index] = 0;
        if (delivered != count)
            continue;
        auto got = m_lines->ReadLine(line, end, MAX_LINE_READING);
        if (got.isError() || !got.value() || line.size() < 8) {
            delivered = 0;
            continue;
        }
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (line[line.size() - 8 + bit] == '\t')
                byte |= static_cast<uint8_t>(1u << bit);
        }
        buffer[index] = byte;
    }
    WipeString(line);
    return delivered;
}

bool CCryptedCarrier::WriteText(const uint8_t* buffer, size_t count)
{
    std::string line;
    std::string end;
    bool stored = true;
    for (size_t index = 0; index < count && stored; ++index) {
        // Each stream byte takes one source line, with 8 characters appended: tab for 1, space for
        // 0, bit 0 first.
        auto got = m_lines->ReadLine(line, end, MAX_LINE_WRITING);
        if (got.isError() || !got.value()) {
            stored = false;
            break;
        }
        for (int bit = 0; bit < 8; ++bit)
            line += (buffer[index] >> bit) & 1 ? '\t' : ' ';
        // The line keeps its own ending; a last line with none gets m_lineEnd.
        line += end.empty() ? m_lineEnd : end;
        stored = !m_file.write(line.data(), line.size()).isError();
    }
    WipeString(line);
    return stored;
}

size_t CCryptedCarrier::ReadSamples(uint8_t* buffer, size_t count)
{
    size_t units = 0;
    // TransferSamples only ORs bits in when reading, so the buffer must start at 0.
    std::fill(buffer, buffer + count, 0);
    if (!TransferSamples(buffer, count, false, units))
        return 0;
    return units;
}

bool CCryptedCarrier::WriteSamples(const uint8_t* buffer, size_t count)
{
    std::vector<uint8_t> stream(buffer, buffer + count);
    size_t units = 0;
    bool stored = TransferSamples(stream.data(), count, true, units);
    WipeBuffer(stream.data(), stream.size());
    return stored;
}

// Each hidden bit k of the call lives in cell k of `spread` units; one unit of the cell, chosen by
// the choosing keystream when spread > 1, carries it in bit bitIndex of its first byte. The
// position advances by count × unitBits × spread bytes per call.
bool CCryptedCarrier::TransferSamples(uint8_t* stream, size_t count, bool writing, size_t& delivered)
{
    // Older streams work out the spread again at every call from what remains; version 17 keeps
    // the spread fixed at Open.
    if (m_spreadFixed && m_version < STREAM_VERSION)
        ComputeSpread();
    const uint64_t unitSize = m_unitBits / 8;
    assert(unitSize > 0);
    const bool choose = m_spreadFixed && m_spread > 1;
    const bool matching = writing && m_unitValues.samples();
    const bool uniform = m_unitValues.even == m_unitValues.odd;
    // Fast path when every unit is an unsigned 8-bit sample.
    const bool bytewise = matching && uniform && m_unitValues.even == UnitValue::Unsigned8;
    RandomBits* const randomBits = m_random.get();
    uint64_t bytesDelivered = 0;
    std::vector<uint8_t> area;
    for (size_t done = 0; done < count;) {
        size_t piece = std::min(SAMPLE_PIECE, count - done);
        // Each stream byte covers 8 cells of spread units, unitBits × spread bytes in all.
        // Example: 16-bit units, spread 3 and 4096 bytes give 196608 bytes per pass.
        uint64_t areaSize = uint64_t(piece) * m_unitBits * m_spread;
        area.assign(static_cast<size_t>(areaSize), 0);
        if (m_file.seek(m_position).isError())
            return false;
        auto got = m_file.read(area.data(), area.size());
        if (got.isError())
            return false;
        // A read accepts a short area: the missing bytes stay 0 and count as no bits.
        if (writing && got.value() < area.size())
            return false; // the carrier ended early: it changed since it was measured
        bytesDelivered += got.value();
        for (size_t index = 0; index < piece; ++index) {
            uint8_t& byte = stream[done + index];
            for (int bit = 0; bit < 8; ++bit) {
                uint64_t cell = uint64_t(index) * 8 + bit;
                // A choosing byte is drawn for every bit whenever choose is set, so reader and
                // writer stay in step; its remainder modulo spread picks the unit.
                uint64_t unit = choose ? NextChoosingByte() % m_spread : 0;
                // The carrying byte is the first byte of the chosen unit: unit (cell × spread +
                // unit) from the start of the area.
                uint8_t& carrier = area[static_cast<size_t>((cell * m_spread + unit) * unitSize)];
                if (writing) {
                    uint8_t hidden = (byte >> bit) & 1;
                    const bool differs = ((carrier >> m_bitIndex) & 1) != hidden;
                    if (bytewise) {
                        // Every unit is an 8-bit sample: chosen without jumps, see FlipByMatching.
                        const auto moved = static_cast<uint8_t>(
                            detail::movedInside(carrier, 1 << m_bitIndex, randomBits->Next(), 0, 255));
                        // A random value is drawn for every bit here, but the moved value is kept
                        // only when the bit differs.
                        carrier = differs ? moved : carrier;
                        continue;
                    }
                    if (!matching) {
                        carrier ^= static_cast<uint8_t>(unsigned(differs) << m_bitIndex);
                    } else if (differs) {
                        // With mixed unit kinds, the kind comes from the unit's offset in the
                        // file.
                        const UnitValue value = uniform
                            ? m_unitValues.even
                            : m_unitValues.at(m_position + (cell * m_spread + unit) * unitSize);
                        FlipByMatching(&carrier, value, m_bitIndex, randomBits->Next());
                    }
                } else {
                    byte |= static_cast<uint8_t>(((carrier >> m_bitIndex) & 1) << bit);
                }
            }
        }
        if (writing) {
            // The whole area is written back in place, changed units and unchanged ones alike.
            if (m_file.seek(m_position).isError() || m_file.write(area.data(), area.size()).isError())
                return false;
        }
        // Position moves by the full area even after a short read, keeping the cells of later
        // calls where the writer put them.
        m_position += areaSize;
        done += piece;
    }
    WipeBuffer(area.data(), area.size());
    // Counts every bit placed, including bits that already matched.
    if (writing)
        m_bitsHidden += uint64_t(count) * 8;
    // Only stream bytes whose whole area was read count as delivered.
    delivered = static_cast<size_t>(bytesDelivered / (uint64_t(m_unitBits) * m_spread));
    return true;
}

bool CCryptedCarrier::FinishWrite()
{
    // A write with a given length is complete only when every declared byte arrived.
    bool complete = !m_writeFailed && (m_remaining == 0 || !m_lengthGiven);
    if (complete && m_lengthPending)
        complete = WriteFinalLength();
    if (complete && m_type == CarrierType::Text && m_lines) {
        // Everything after the last line used for data is copied unchanged, byte for byte.
        if (m_source.seek(m_lines->Consumed()).isError()) {
            complete = false;
        } else {
            // The rest of the original, from where the line reader stopped, is copied in 64 KiB
            // blocks.
            std::vector<uint8_t> block(64 * 1024);
            for (;;) {
                auto got = m_source.read(block.data(), block.size());
                if (got.isError()) {
                    complete = false;
                    break;
                }
                if (got.value() == 0)
                    break;
                if (m_file.write(block.data(), got.value()).isError()) {
                    complete = false;
                    break;
                }
            }
            WipeBuffer(block.data(), block.size());
        }
    }
    // Data is synced before close, so a failure to reach the disk stops the rename.
    if (complete)
        complete = !m_file.sync().isError();
    if (m_file.close().isError())
        complete = false;
    if (!complete)
        return false;
    const bool samples = m_type == CarrierType::Voc || m_type == CarrierType::Wav || m_type == CarrierType::Bitmap;
    // The review sees the finished working copy and can stop it from replacing the target.
    if (samples && m_review) {
        CarrierFill fill;
        fill.format = sampleFormat(m_type);
        fill.embedding = m_unitValues.samples() ? Embedding::Matching : Embedding::Replace;
        fill.bitIndex = m_bitIndex;
        // Units in the carrier after the skip, each unitBits/8 bytes.
        fill.units = m_fileLength > m_skip ? (m_fileLength - m_skip) / (m_unitBits / 8) : 0;
        fill.bitsHidden = m_bitsHidden;
        fill.skip = m_skip;
        fill.usedEnd = std::min(m_position, m_fileLength);
        if (!m_review->Finished(m_workPath, fill))
            return false;
    }
    if (m_statusRecorded && m_type != CarrierType::Container) {
        // A carrier keeps its time stamps and permissions after being written.
        if (platform::setStatus(m_workPath, m_status).isError())
            return false;
    } else if (m_statusRecorded) {
        platform::FileStatus permissions = m_status;
        auto now = platform::getStatus(m_workPath);
        if (!now.isError()) {
            permissions.accessTime = now.value().accessTime;
            permissions.modificationTime = now.value().modificationTime;
            (void)platform::setStatus(m_workPath, permissions);
        }
    }
    // A container's bytes are read back before it replaces the target: one that does not hold
    // what was written leaves the target as it was.
    if (m_checksumData && !ContainerDataMatches(m_workPath, m_dataBytesWritten, m_dataChecksum))
        return false;
    // The rename is the one step that changes the target. Clearing m_workPath after it keeps Close
    // from removing the file just put in place.
    if (platform::renameFile(m_workPath, m_path).isError())
        return false;
    NotifyWorkingCopy(m_workPath, WorkingCopyEvent::Gone);
    m_workPath.clear();
    return true;
}

bool CCryptedCarrier::WriteFinalLength()
{
    // The data bytes after the header, plus the 4 bytes of the length field, as a known length gives.
    uint64_t length = uint64_t(m_totalLength) - m_remaining + 4;
    if (length > 0xFFFFFFFFull)
        return false;
    // Byte 27: after the 25-byte text, the check byte and the version.
    constexpr uint64_t lengthAt = CONTAINER_TEXT_SIZE + 2;
    uint8_t keystream[4] = {};
    if (m_file.seek(lengthAt).isError())
        return false;
    // Zeros were written there, so the bytes on disk are exactly the keystream at that place;
    // XORing the real length with them encrypts it as Write would have.
    auto got = m_file.read(keystream, 4);
    if (got.isError() || got.value() != 4)
        return false;
    uint8_t bytes[4];
    writeLe32(bytes, static_cast<uint32_t>(length));
    for (int index = 0; index < 4; ++index)
        bytes[index] ^= keystream[index];
    return !m_file.seek(lengthAt).isError() && !m_file.write(bytes, 4).isError();
}

void CCryptedCarrier::DiscardWorkingCopy()
{
    if (m_file.isOpen())
        (void)m_file.close();
    // Only a working copy still recorded is removed, so a write already put in place is left
    // alone.
    if (!m_workPath.empty()) {
        (void)platform::removeFile(m_workPath);
        NotifyWorkingCopy(m_workPath, WorkingCopyEvent::Gone);
        m_workPath.clear();
    }
}

bool CCryptedCarrier::Close()
{
    bool result = true;
    // A read or a write without a working copy returns true. After a failed FinishWrite,
    // DiscardWorkingCopy removes the copy, so the target stays as it was.
    if (m_open && m_mode == OpenMode::Write && !m_workPath.empty())
        result = FinishWrite();
    m_lines.reset();
    (void)m_source.close();
    (void)m_file.close();
    DiscardWorkingCopy();
    m_open = false;
    return result;
}

} // namespace devadire
