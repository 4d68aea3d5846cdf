/*
 * Copies chosen entries of one password list into another after a yes/no question, whose text
 * depends on the direction and gives the number of selected indices.
 */
#include "passwords/CopyEntries.h"

#include "app/LocalisedStrings.h"

namespace devadire {

namespace {

constexpr uint32_t STRING_COPY_TO_LOCAL_FILE = 1205;
constexpr uint32_t STRING_COPY_TO_CARD = 1206;
constexpr uint32_t STRING_NOTHING_SELECTED = 1211;

} // namespace

size_t CopySelectedEntries(platform::IUserInterface& ui, CopyDirection direction, const CPasswordList& from,
                           const std::vector<size_t>& selected, CPasswordList& to)
{
    if (selected.empty()) {
        ui.messageBox(GetString(STRING_NOTHING_SELECTED), platform::MessageButtons::Ok,
                      platform::MessageIcon::Information);
        return 0;
    }
    uint32_t question = direction == CopyDirection::ToCard ? STRING_COPY_TO_CARD : STRING_COPY_TO_LOCAL_FILE;
    // The question states selected.size(), which also counts indices outside `from` that are later
    // skipped.
    if (ui.messageBox(FormatInteger(GetString(question), static_cast<int64_t>(selected.size())),
                      platform::MessageButtons::YesNo, platform::MessageIcon::Question)
        != platform::ANSWER_YES)
        return 0;
    size_t copied = 0;
    for (size_t index : selected) {
        // A repeated index is offered to AddEntry again; only the entries that AddEntry accepts
        // are counted.
        if (index < from.GetCount() && to.AddEntry(from.GetEntry(index)))
            ++copied;
    }
    return copied;
}

} // namespace devadire
