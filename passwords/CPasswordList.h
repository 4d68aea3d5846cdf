#pragma once

#include "engine/Payload.h"
#include "passwords/CPasswordEntry.h"
#include "platform/ErrorOr.h"
#include "values/CArchiveReader.h"
#include "values/CValueNode.h"

#include <cstddef>
#include <cstdint>

namespace devadire {

// All password entries shown at one time: a node record (values/CValueNode.h) whose children
// (tag 100) are the entries. Identifier "ID" (tag 1), modified flag (tag 10, byte), entries
// (tag 100), sort column (tag 50) and direction (tag 51), which Password Management leaves 0.
//
// Stored form: the payload marker 1 (32-bit, little-endian), then the list as one type-2
// archive record. A valid list has storage, an array at tag 100 and only arrays in it; every
// operation on entries checks validity first and does nothing on an invalid list.
class CPasswordList : public CValueNode
{
public:
    static constexpr int32_t MARKER_LIST = 1;
    static constexpr int32_t MARKER_END = 0;

    CPasswordList();
    // A deep copy of any typed value, taken as it is (check IsValid before trusting it).
    explicit CPasswordList(const CTypedValue& value);

    bool IsValid() const { return IsValidNode(); }

    // Number of entries; 0 for an invalid list.
    size_t GetCount() const;
    // A copy of the entry at `index`; a fresh entry when the index is out of range or the list
    // is invalid.
    CPasswordEntry GetEntry(size_t index) const;
    // Sets the modified flag and appends a copy of the entry. False on an invalid list.
    bool AddEntry(const CPasswordEntry& entry);
    // Replaces the entry at `index` and sets the modified flag. False when out of range.
    bool ReplaceEntry(size_t index, const CPasswordEntry& entry);
    // Removes the entry at `index` and sets the modified flag. False when out of range.
    bool RemoveEntry(size_t index);
    // Orders the entries with CPasswordEntry::CompareEntries.
    void Sort();
    // Number of entries of the type `code`.
    size_t CountOfType(uint8_t code) const;

    // Writes the stored form: clears the modified flag (the stored flag is always 0), then the
    // marker and the list record, handed to `sink` in chunks of 100 bytes. The chunk buffer and
    // the list's bytes are wiped afterwards. False when the sink refused bytes.
    bool WriteList(IPayloadSink& sink);
    // The byte count of the stored form (marker and record; no end marker).
    uint64_t StoredSize() const;

    // Reads the marker and the list record in place of this list. A marker other than 1, a
    // damaged record or a list that is not valid is an error; the list is then a fresh, empty
    // one (what was there before is not kept). On success the modified flag is 0.
    ErrorOr<void> ReadList(CArchiveReader& archive);
    // The same, when the marker was already read.
    ErrorOr<void> ReadListRecord(CArchiveReader& archive);

    // Takes over a tree read elsewhere (a document's node tree). False, and a fresh list, when
    // it is not a valid list.
    bool TakeTree(const CTypedValue& tree);

    // An empty list, as a new one.
    void MakeFresh();
};

} // namespace devadire
