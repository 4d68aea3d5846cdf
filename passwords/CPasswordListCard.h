#pragma once

#include "components/CComponentSet.h"
#include "engine/EngineCallback.h"
#include "passwords/CPasswordList.h"
#include "passwords/CSmartCardDevice.h"
#include "platform/UserInterface.h"
#include "platform/Wipe.h"

#include <cstdint>
#include <string>

namespace devadire {

enum class CardResult {
    Ok,
    Cancelled, // no password was given
    OpenFailed, // the card could not be opened; its message was shown (see OpenCode)
    TooLarge, // the list does not fit on the card; card message 1 was shown
    WriteFailed, // the driver refused a write; the card holds a partial list
    LoadFailed, // the card holds no valid list (wrong password, damage); string 1204 was shown
};

// Notice kinds that the card document sends through its callback.
namespace CardNoticeKind {
// The first 32-bit value on the card was not the list marker; `first` holds it.
inline constexpr int32_t BAD_MARKER = 20;
} // namespace CardNoticeKind

// The password list kept on a memory smart card. From card offset 4 on, the card holds the
// stored list (marker 1, the list record) and the end marker 0, every byte encrypted with the
// stream cipher keyed by the card password. The bytes at offsets 0 to 3 are never written.
class CPasswordListCard
{
public:
    static constexpr uint32_t LIST_OFFSET = 4;

    CPasswordListCard(CSmartCardDevice& device, platform::IUserInterface& ui, EngineCallback callback = {});

    CPasswordList& List() { return m_list; }
    const CPasswordList& List() const { return m_list; }
    // The document's file name: always empty for a card.
    const std::string& FileName() const { return m_fileName; }

    // Saves the list with a password asked through the Password component (card message 2).
    CardResult SaveToCard(CComponentSet& components);
    // Saves the list encrypted with `password`. On success the list's modified flag is 0.
    CardResult SaveToCard(SecretString password);
    // Loads the list with a password asked through the Password component (card message 3).
    CardResult LoadFromCard(CComponentSet& components);
    // Loads the list that was saved with `password`. On failure the list is a fresh, empty one.
    CardResult LoadFromCard(SecretString password);

    // The result of the last open (CardStatus).
    int32_t OpenCode() const { return m_openCode; }
    uint32_t MemorySize() const { return m_memorySize; }
    // The card position after the last operation.
    uint32_t Position() const { return m_position; }

    // The bytes the list takes on the card (marker, list record and end marker).
    uint64_t StoredSize() const { return m_list.StoredSize() + 4; }

private:
    bool OpenCard(SecretString password);
    void Finish();
    bool ReadList();

    CSmartCardDevice& m_device;
    platform::IUserInterface& m_ui;
    EngineCallback m_callback;
    CPasswordList m_list;
    std::string m_fileName;
    int32_t m_openCode = 0;
    uint32_t m_memorySize = 0;
    uint32_t m_position = 0;
};

} // namespace devadire
