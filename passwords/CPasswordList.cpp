/*
 * Keeps password entries as the children of a value node, always ordered by
 * CPasswordEntry::CompareEntries, and turns them into the stored form and back. Every entry
 * operation checks that the list is valid first. Edits go through the children array and set the
 * modified flag. Writing clears that flag before storing. Each failed read leaves a fresh list,
 * with the child order set again.
 */
#include "passwords/CPasswordList.h"

#include "platform/Wipe.h"
#include "values/CArchiveWriter.h"

#include <algorithm>
#include <cstring>

namespace devadire {

namespace {

constexpr size_t COPY_CHUNK = 100;

} // namespace

CPasswordList::CPasswordList()
{
    SetChildOrder(&CPasswordEntry::CompareEntries);
}

void CPasswordList::MakeFresh()
{
    InitNode();
    // The order is set again after InitNode, so a fresh list sorts like a constructed one.
    SetChildOrder(&CPasswordEntry::CompareEntries);
}

CPasswordList::CPasswordList(const CTypedValue& value)
    : CValueNode(value)
{
    // An invalid copy gets no child order; callers are meant to check IsValid.
    if (IsValid())
        SetChildOrder(&CPasswordEntry::CompareEntries);
}

size_t CPasswordList::GetCount() const
{
    return IsValid() ? ChildCount() : 0;
}

CPasswordEntry CPasswordList::GetEntry(size_t index) const
{
    if (index >= GetCount())
        return CPasswordEntry();
    // GetCount has already proved the list valid, so the children array exists. The view is read
    // through a const reference and the entry is returned as a copy.
    const CTypedValue* children = Find(TAG_CHILDREN);
    CValueSet view;
    view.Attach(const_cast<CTypedValue&>(*children));
    const CValueSet& readOnly = view;
    return CPasswordEntry(readOnly.At(index));
}

bool CPasswordList::AddEntry(const CPasswordEntry& entry)
{
    if (!IsValid())
        return false;
    return AddChild(entry);
}

bool CPasswordList::ReplaceEntry(size_t index, const CPasswordEntry& entry)
{
    if (index >= GetCount())
        return false;
    CValueSet children = Children();
    // The slot's own tag is saved and restored, because assigning the entry also overwrites the
    // tag.
    ValueTag tag = children.At(index).Tag();
    children.At(index) = entry;
    children.At(index).SetTag(tag);
    SetModified(true);
    return true;
}

bool CPasswordList::RemoveEntry(size_t index)
{
    if (index >= GetCount())
        return false;
    CValueSet children = Children();
    children.RemoveAt(index);
    SetModified(true);
    return true;
}

void CPasswordList::Sort()
{
    if (!IsValid())
        return;
    SetChildOrder(&CPasswordEntry::CompareEntries);
    SortChildren();
}

size_t CPasswordList::CountOfType(uint8_t code) const
{
    size_t count = 0;
    for (size_t index = 0; index < GetCount(); ++index) {
        // Each test copies an entry, so this costs one copy per entry.
        if (GetEntry(index).GetType() == code)
            ++count;
    }
    return count;
}

bool CPasswordList::WriteList(IPayloadSink& sink)
{
    // Cleared before Store, so the stored modified flag is 0.
    SetModified(false);
    CArchiveWriter memory;
    memory.WriteInt32(MARKER_LIST);
    Store(memory);
    const std::vector<uint8_t>& bytes = memory.Bytes();

    uint8_t chunk[COPY_CHUNK];
    bool ok = true;
    size_t offset = 0;
    for (;;) {
        // Sends chunks of up to 100 bytes and stops after a short chunk. Examples: 250 bytes go as
        // 100, 100 and 50. With 200 bytes the third round has 0 bytes, sends nothing and ends the
        // loop.
        size_t count = std::min(COPY_CHUNK, bytes.size() - offset);
        std::memcpy(chunk, bytes.data() + offset, count);
        if (count > 0 && !sink.Write(chunk, count)) {
            ok = false;
            break;
        }
        offset += count;
        if (count < COPY_CHUNK)
            break;
    }
    WipeBuffer(chunk, sizeof chunk);
    return ok;
}

uint64_t CPasswordList::StoredSize() const
{
    CArchiveWriter memory;
    memory.WriteInt32(MARKER_LIST);
    // Serialises in memory exactly as WriteList does, so the writer's position is the byte count.
    Store(memory);
    return memory.Position();
}

ErrorOr<void> CPasswordList::ReadList(CArchiveReader& archive)
{
    auto marker = archive.ReadInt32("password list marker");
    if (marker.isError()) {
        MakeFresh();
        return marker.error();
    }
    if (marker.value() != MARKER_LIST) {
        MakeFresh();
        return archive.MakeError("password list marker", "is not 1");
    }
    return ReadListRecord(archive);
}

ErrorOr<void> CPasswordList::ReadListRecord(CArchiveReader& archive)
{
    CValueNode read;
    // Loads into a separate node, so the tree is checked before it replaces this list.
    auto loaded = read.Load(archive);
    if (loaded.isError()) {
        MakeFresh();
        return loaded.error();
    }
    if (!TakeTree(read))
        return archive.MakeError("password list", "is not a valid list");
    return {};
}

bool CPasswordList::TakeTree(const CTypedValue& tree)
{
    CValueNode candidate(tree);
    if (!candidate.IsValidNode()) {
        MakeFresh();
        return false;
    }
    // Only the typed-value part is replaced. The flag and the order are then set again, because
    // the assignment brought in the tree's own values.
    static_cast<CTypedValue&>(*this) = candidate;
    SetModified(false);
    SetChildOrder(&CPasswordEntry::CompareEntries);
    return true;
}

} // namespace devadire
