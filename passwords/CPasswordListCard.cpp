/*
 * Moves the password list between memory and a smart card at LIST_OFFSET. Each Save or Load either
 * asks for the password through the components or takes one directly, then opens the device with
 * OpenCard. It then writes the marker, the record and an end marker, or reads and checks them, and
 * closes through Finish, which records the last device position. The device is closed on every
 * path after a successful open; OpenCard closes it itself when opening fails.
 */
#include "passwords/CPasswordListCard.h"

#include "app/LocalisedStrings.h"
#include "components/ComponentCalls.h"
#include "passwords/CardMessages.h"

#include <cstring>
#include <vector>

namespace devadire {

namespace {

constexpr uint32_t STRING_CARD_NOT_LOADED = 1204;
constexpr size_t RECORD_HEADER = 8; // type (16 bits), tag (16 bits), size (32 bits)

uint32_t le32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
        | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A byte buffer that is wiped when it goes away.
struct WipedBytes
{
    explicit WipedBytes(size_t size)
        : bytes(size)
    { }
    ~WipedBytes() { WipeBuffer(bytes.data(), bytes.size()); }
    std::vector<uint8_t> bytes;
};

SecretString askCardPassword(CComponentSet& components, int message, PasswordPurpose purpose)
{
    PasswordRequest request;
    request.purpose = purpose;
    request.prompt = CardMessage(message);
    return AskPassword(components, request);
}

} // namespace

CPasswordListCard::CPasswordListCard(CSmartCardDevice& device, platform::IUserInterface& ui, EngineCallback callback)
    : m_device(device)
    , m_ui(ui)
    , m_callback(std::move(callback))
{ }

bool CPasswordListCard::OpenCard(SecretString password)
{
    m_openCode = m_device.Open(std::move(password));
    // The memory size is taken even when opening fails.
    m_memorySize = m_device.MemorySize();
    if (m_openCode == CardStatus::READY)
        return true;
    // An open code without a message (0) fails silently.
    if (int message = CardMessageForOpenCode(m_openCode))
        m_ui.messageBox(CardMessage(message), platform::MessageButtons::Ok, platform::MessageIcon::Error);
    m_device.Close();
    return false;
}

void CPasswordListCard::Finish()
{
    m_position = m_device.Position();
    m_device.Close();
}

CardResult CPasswordListCard::SaveToCard(CComponentSet& components)
{
    // An empty password counts as cancelling the dialog.
    SecretString password = askCardPassword(components, 2, PasswordPurpose::New);
    if (password.str().empty())
        return CardResult::Cancelled;
    return SaveToCard(std::move(password));
}

CardResult CPasswordListCard::SaveToCard(SecretString password)
{
    if (!OpenCard(std::move(password)))
        return CardResult::OpenFailed;

    uint64_t needed = StoredSize();
    // Testing m_memorySize < LIST_OFFSET first keeps the unsigned subtraction from wrapping
    // around.
    if (m_memorySize < LIST_OFFSET || m_memorySize - LIST_OFFSET < needed) {
        m_ui.messageBox(CardMessage(1), platform::MessageButtons::Ok, platform::MessageIcon::Error);
        Finish();
        return CardResult::TooLarge;
    }

    // WriteList clears the modified flag, so the old value is restored when the write fails and
    // the list still counts as unsaved.
    bool wasModified = m_list.IsModified();
    m_device.SetPosition(LIST_OFFSET);
    CardSink sink(m_device);
    // Four zero bytes follow the list, the value of CPasswordList::MARKER_END.
    const uint8_t endMarker[4] = {0, 0, 0, 0};
    bool written = m_list.WriteList(sink) && sink.Write(endMarker, sizeof endMarker);
    Finish();
    if (!written) {
        m_list.SetModified(wasModified);
        return CardResult::WriteFailed;
    }
    return CardResult::Ok;
}

CardResult CPasswordListCard::LoadFromCard(CComponentSet& components)
{
    SecretString password = askCardPassword(components, 3, PasswordPurpose::Existing);
    if (password.str().empty())
        return CardResult::Cancelled;
    return LoadFromCard(std::move(password));
}

CardResult CPasswordListCard::LoadFromCard(SecretString password)
{
    if (!OpenCard(std::move(password)))
        return CardResult::OpenFailed;
    bool loaded = ReadList();
    Finish();
    if (!loaded) {
        // A failed read may leave a partial list, so it is replaced by a fresh one.
        m_list.MakeFresh();
        m_ui.messageBox(GetString(STRING_CARD_NOT_LOADED), platform::MessageButtons::Ok, platform::MessageIcon::Error);
        return CardResult::LoadFailed;
    }
    return CardResult::Ok;
}

bool CPasswordListCard::ReadList()
{
    if (!m_device.SetPosition(LIST_OFFSET))
        return false;
    uint8_t marker[4] = {};
    if (m_device.Read(marker, sizeof marker) != sizeof marker)
        return false;
    // The marker is read as a little-endian 32-bit number; any value other than MARKER_LIST is
    // reported to the callback with that value.
    int32_t value = static_cast<int32_t>(le32(marker));
    if (value != CPasswordList::MARKER_LIST) {
        if (m_callback) {
            EngineNotice notice;
            notice.kind = CardNoticeKind::BAD_MARKER;
            notice.first = value;
            m_callback(notice);
        }
        return false;
    }

    // The record's size comes from the card: it must fit in what is left of the card memory.
    uint8_t header[RECORD_HEADER] = {};
    if (m_device.Read(header, sizeof header) != sizeof header)
        return false;
    // The record size sits in header bytes 4 to 7. The rest of the memory is measured from the
    // position after the header.
    int32_t size = static_cast<int32_t>(le32(header + 4));
    uint32_t left = m_device.MemorySize() - m_device.Position();
    if (size < 0 || static_cast<uint32_t>(size) > left)
        return false;

    // The buffer holds the header and the payload, so the reader sees the whole record. It is
    // wiped when this function returns.
    WipedBytes record(RECORD_HEADER + static_cast<size_t>(size));
    std::memcpy(record.bytes.data(), header, RECORD_HEADER);
    WipeBuffer(header, sizeof header);
    size_t payload = static_cast<size_t>(size);
    // A payload of 0 bytes needs no read.
    if (payload > 0 && m_device.Read(record.bytes.data() + RECORD_HEADER, payload) != payload)
        return false;
    CArchiveReader reader(record.bytes);
    return !m_list.ReadListRecord(reader).isError();
}

} // namespace devadire
