#pragma once

#include "passwords/CPasswordList.h"
#include "platform/UserInterface.h"

#include <cstddef>
#include <vector>

namespace devadire {

enum class CopyDirection {
    ToCard, // from the local file's list to the card's list
    ToLocalFile, // from the card's list to the local file's list
};

// Copies the selected entries (indices into `from`) to the other store's list after asking the
// user (string 1206 towards the card, 1205 towards the local file). Without a selection string
// 1211 is shown. Returns the number of entries appended; indices outside `from` are skipped.
size_t CopySelectedEntries(platform::IUserInterface& ui, CopyDirection direction, const CPasswordList& from,
                           const std::vector<size_t>& selected, CPasswordList& to);

} // namespace devadire
