/*
 * Implements CValueSet, an array-typed value used as a record keyed by tag. Its elements live in
 * ArrayStorage that is either owned or attached to another value's storage (a view). Element
 * access goes through Elements(), which is null when the set has no storage, and writers go
 * through EnsureArray, which creates storage when there is none. Lookups scan in order and stop at
 * the first element with the tag, and the typed setters and getters all build on Set and Find.
 * Methods that insert copy the incoming value first, because it may be an element that moves.
 * QuickSort is the default sort routine: a quicksort that falls back to heapsort when its splits
 * go bad. Profile moves Text, String, Long and Byte elements to and from an IProfileStore.
 */
#include "values/CValueSet.h"

#include "values/IProfileStore.h"

#include <cassert>
#include <cstddef>

namespace devadire {

namespace {

using Elements = std::vector<CTypedValue>;

// Heapsort over [first, last]: the fallback when the quicksort keeps splitting badly. Every index
// stays inside the range whatever the compare routine answers.
void siftDown(Elements& elements, ptrdiff_t base, ptrdiff_t root, ptrdiff_t count,
              const CTypedValue::CompareRoutine& compare)
{
    for (;;) {
        // Heap indices are relative to base: the children of node r are 2r+1 and 2r+2.
        ptrdiff_t child = 2 * root + 1;
        if (child >= count)
            return;
        // Picks the child that sorts later, so the heap keeps its largest element at the root.
        if (child + 1 < count && compare(elements[size_t(base + child)], elements[size_t(base + child + 1)]) < 0)
            ++child;
        // The root does not sort before its larger child, so the heap property holds below it and
        // sifting stops.
        if (compare(elements[size_t(base + root)], elements[size_t(base + child)]) >= 0)
            return;
        elements[size_t(base + root)].Swap(elements[size_t(base + child)]);
        root = child;
    }
}

void heapSortRange(Elements& elements, ptrdiff_t first, ptrdiff_t last, const CTypedValue::CompareRoutine& compare)
{
    const ptrdiff_t count = last - first + 1;
    // Builds the heap from the last parent down to the root; for count 5, start takes the values 1
    // and then 0.
    for (ptrdiff_t start = count / 2 - 1; start >= 0; --start)
        siftDown(elements, first, start, count, compare);
    for (ptrdiff_t end = count - 1; end > 0; --end) {
        // Moves the current largest element to the end of the shrinking heap, so the range ends in
        // ascending order.
        elements[size_t(first)].Swap(elements[size_t(first + end)]);
        siftDown(elements, first, 0, end, compare);
    }
}

// Hoare's partition around a copy of the middle element. The scans are held inside the range:
// with a consistent compare routine the pivot stops them anyway, and with an inconsistent one
// (a routine supplied by a caller) they must not run off the array. The smaller part is sorted
// recursively and the larger one in the loop, so the stack stays logarithmic; and when the
// splits stay lopsided for longer than `budget` rounds (inputs built to defeat a middle pivot),
// the rest of the range is heapsorted so that sorting never turns quadratic.
void quickSortRange(Elements& elements, ptrdiff_t first, ptrdiff_t last, int budget,
                    const CTypedValue::CompareRoutine& compare)
{
    while (first < last) {
        // A pair is ordered directly; it needs no partition round and uses no budget.
        if (last - first == 1) {
            if (compare(elements[size_t(last)], elements[size_t(first)]) < 0)
                elements[size_t(first)].Swap(elements[size_t(last)]);
            return;
        }
        // The budget counts partition rounds along one chain of calls. Each recursive call gets
        // its own copy, and the loop keeps decrementing the caller's copy.
        if (budget-- <= 0) {
            heapSortRange(elements, first, last, compare);
            return;
        }
        // The pivot is a copy because the swaps below can move the middle element; a reference
        // would change under the scans.
        const CTypedValue pivot = elements[size_t((first + last) / 2)];
        ptrdiff_t i = first;
        ptrdiff_t j = last;
        do {
            // The bounds i < last and j > first hold the scans inside the range even when the
            // compare routine never stops them.
            while (i < last && compare(elements[size_t(i)], pivot) < 0)
                ++i;
            while (j > first && compare(pivot, elements[size_t(j)]) < 0)
                --j;
            // When i equals j, that element matches the pivot; both scans step past it without a
            // swap.
            if (i <= j) {
                if (i < j)
                    elements[size_t(i)].Swap(elements[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);

        // After the loop, j < i: [first, j] and [i, last] remain to be sorted, and anything
        // between them matches the pivot. The shorter part is recursed into, so the recursion
        // depth stays logarithmic.
        if (j - first < last - i) {
            quickSortRange(elements, first, j, budget, compare);
            first = i;
        } else {
            quickSortRange(elements, i, last, budget, compare);
            last = j;
        }
    }
}

} // namespace

CValueSet::CValueSet()
{
    // SetType gives the set owned, empty array storage, so a default set is never without storage.
    SetType(ValueType::Array);
}

CValueSet::CValueSet(ValueTag tag)
    : CValueSet()
{
    SetTag(tag);
}

CValueSet::CValueSet(const CTypedValue& value)
    : CTypedValue(value)
{ }

CValueSet CValueSet::ViewOf(CTypedValue& arrayValue)
{
    CValueSet view;
    view.Attach(arrayValue);
    return view;
}

void CValueSet::Attach(CTypedValue& arrayValue)
{
    if (&arrayValue == this)
        return;
    if (arrayValue.Type() != ValueType::Array) {
        assert(!"Attach to a value that is not an array");
        // Without asserts, the set becomes an array without storage: reads see no elements, and a
        // later write creates fresh owned storage through EnsureArray.
        ReleasePayload();
        m_type = ValueType::Array; // without storage, like a detached view
        return;
    }
    // A target without storage gets some first, so the view and the target share one storage.
    AttachStorage(&arrayValue.EnsureArray());
}

void CValueSet::Detach()
{
    if (Type() != ValueType::Array)
        return;
    // An attached view only drops its link and the target keeps its elements; owned storage is
    // freed. Either way the set ends without storage.
    if (IsAttachedStorage())
        DetachStorage();
    else
        ReleasePayload();
}

std::vector<CTypedValue>* CValueSet::Elements() const
{
    ArrayStorage* array = ArrayData();
    return array ? &array->elements : nullptr;
}

size_t CValueSet::Count() const
{
    const auto* elements = Elements();
    return elements ? elements->size() : 0;
}

CTypedValue& CValueSet::At(size_t index)
{
    // The index must be below Count(), and the set must have storage; only the debug assert checks
    // this.
    assert(index < Count());
    return (*Elements())[index];
}

const CTypedValue& CValueSet::At(size_t index) const
{
    assert(index < Count());
    return (*Elements())[index];
}

void CValueSet::InsertAt(size_t index, const CTypedValue& value)
{
    CTypedValue copy(value); // `value` may be one of the elements that move
    auto& elements = EnsureArray().elements;
    assert(index <= elements.size());
    // Without asserts, an index past the end appends.
    if (index > elements.size())
        index = elements.size();
    elements.insert(elements.begin() + ptrdiff_t(index), std::move(copy));
}

void CValueSet::Append(const CTypedValue& value)
{
    CTypedValue copy(value);
    EnsureArray().elements.push_back(std::move(copy));
}

void CValueSet::RemoveAt(size_t index, size_t count)
{
    auto* elements = Elements();
    if (!elements || index >= elements->size())
        return;
    // The count is compared against the space left instead of being added to the index, so a huge
    // count cannot overflow. Example: size 5, index 3, count 10 gives end 5.
    const size_t end = count > elements->size() - index ? elements->size() : index + count;
    elements->erase(elements->begin() + ptrdiff_t(index), elements->begin() + ptrdiff_t(end));
}

const CTypedValue* CValueSet::Find(ValueTag tag) const
{
    if (const auto* elements = Elements()) {
        // The first element with the tag wins; duplicates added in Append mode are never reached
        // by Find.
        for (const CTypedValue& element : *elements) {
            if (element.Tag() == tag)
                return &element;
        }
    }
    return nullptr;
}

CTypedValue* CValueSet::Find(ValueTag tag)
{
    // The const_cast is sound because this overload is called only on a non-const set.
    return const_cast<CTypedValue*>(static_cast<const CValueSet*>(this)->Find(tag));
}

bool CValueSet::Has(ValueTag tag) const
{
    return Find(tag) != nullptr;
}

bool CValueSet::Remove(ValueTag tag)
{
    auto* elements = Elements();
    if (!elements)
        return false;
    for (auto it = elements->begin(); it != elements->end(); ++it) {
        if (it->Tag() == tag) {
            // Removes only the first element with the tag; later duplicates stay.
            elements->erase(it);
            return true;
        }
    }
    return false;
}

void CValueSet::Set(ValueTag tag, const CTypedValue& value, SetMode mode)
{
    CTypedValue copy(value); // `value` may be an element of this very set
    // The given tag replaces the tag the value carried.
    copy.SetTag(tag);
    auto& elements = EnsureArray().elements;
    // Replace overwrites the first element with the tag in its place and appends when there is
    // none; Append always adds, even a duplicate tag.
    if (mode == SetMode::Replace) {
        for (CTypedValue& element : elements) {
            if (element.Tag() == tag) {
                element = std::move(copy);
                return;
            }
        }
    }
    elements.push_back(std::move(copy));
}

CTypedValue CValueSet::Get(ValueTag tag) const
{
    if (const CTypedValue* found = Find(tag))
        return *found;
    // A missing tag yields an Empty value that carries the requested tag.
    CTypedValue empty;
    empty.SetTag(tag);
    return empty;
}

CValueSet CValueSet::GetSet(ValueTag tag) const
{
    const CTypedValue* found = Find(tag);
    if (found && found->Type() == ValueType::Array)
        return CValueSet(*found);
    // A missing or non-array element gives a new, empty owned set with the tag.
    return CValueSet(tag);
}

void CValueSet::SetByte(ValueTag tag, uint8_t value, SetMode mode)
{
    Set(tag, CTypedValue::Byte(value), mode);
}

void CValueSet::SetShort(ValueTag tag, uint16_t value, SetMode mode)
{
    Set(tag, CTypedValue::Short(value), mode);
}

void CValueSet::SetLong(ValueTag tag, int32_t value, SetMode mode)
{
    Set(tag, CTypedValue::Long(value), mode);
}

void CValueSet::SetDword(ValueTag tag, uint32_t value, SetMode mode)
{
    Set(tag, CTypedValue::Dword(value), mode);
}

void CValueSet::SetDouble(ValueTag tag, double value, SetMode mode)
{
    Set(tag, CTypedValue::Double(value), mode);
}

void CValueSet::SetText(ValueTag tag, std::string_view text, SetMode mode)
{
    Set(tag, CTypedValue::Text(text), mode);
}

void CValueSet::SetDate(ValueTag tag, const CValueDate& date, SetMode mode)
{
    Set(tag, CTypedValue::Date(date), mode);
}

void CValueSet::SetVector(ValueTag tag, const CVector3& vector, SetMode mode)
{
    Set(tag, CTypedValue::Vector(vector), mode);
}

uint8_t CValueSet::GetByte(ValueTag tag, uint8_t defaultValue) const
{
    const CTypedValue* found = Find(tag);
    // The type must match exactly: an element stored as Long does not answer GetByte. The same
    // holds for each typed getter below.
    return found && found->Type() == ValueType::Byte ? found->ByteValue() : defaultValue;
}

uint16_t CValueSet::GetShort(ValueTag tag, uint16_t defaultValue) const
{
    const CTypedValue* found = Find(tag);
    return found && found->Type() == ValueType::Short ? found->ShortValue() : defaultValue;
}

int32_t CValueSet::GetLong(ValueTag tag, int32_t defaultValue) const
{
    const CTypedValue* found = Find(tag);
    return found && found->Type() == ValueType::Long ? found->LongValue() : defaultValue;
}

uint32_t CValueSet::GetDword(ValueTag tag, uint32_t defaultValue) const
{
    const CTypedValue* found = Find(tag);
    return found && found->Type() == ValueType::Dword ? found->DwordValue() : defaultValue;
}

double CValueSet::GetDouble(ValueTag tag, double defaultValue) const
{
    const CTypedValue* found = Find(tag);
    return found && found->Type() == ValueType::Double ? found->DoubleValue() : defaultValue;
}

std::string CValueSet::GetText(ValueTag tag, const std::string& defaultValue) const
{
    const CTypedValue* found = Find(tag);
    // Accepts both text kinds, Text and String.
    if (found && (found->Type() == ValueType::Text || found->Type() == ValueType::String))
        return found->TextValue();
    return defaultValue;
}

CValueDate CValueSet::GetDate(ValueTag tag, const CValueDate& defaultValue) const
{
    const CTypedValue* found = Find(tag);
    return found && found->Type() == ValueType::Date ? found->DateValue() : defaultValue;
}

CVector3 CValueSet::GetVector(ValueTag tag, const CVector3& defaultValue) const
{
    const CTypedValue* found = Find(tag);
    return found && found->Type() == ValueType::Vector ? found->VectorValue() : defaultValue;
}

bool CValueSet::CopyElement(const CValueSet& source, ValueTag tag)
{
    const CTypedValue* found = source.Find(tag);
    if (!found)
        return false;
    // Replace mode updates an element that already has this tag in place instead of adding a
    // duplicate.
    Set(tag, *found, SetMode::Replace);
    return true;
}

void CValueSet::SetCompareRoutine(CompareRoutine compare)
{
    // A set without storage gets owned storage first; the routine stays with the storage, so views
    // that share it use it as well.
    EnsureArray().compare = std::move(compare);
}

void CValueSet::SetSortRoutine(SortRoutine sort)
{
    EnsureArray().sort = std::move(sort);
}

void CValueSet::QuickSort(std::vector<CTypedValue>& elements, const CompareRoutine& compare)
{
    if (elements.size() < 2)
        return;
    // The budget is 4 plus 2 per halving of the size. Example: 1000 elements halve 9 times before
    // reaching 1, so the budget is 22.
    int budget = 4;
    for (size_t count = elements.size(); count > 1; count /= 2)
        budget += 2;
    quickSortRange(elements, 0, ptrdiff_t(elements.size()) - 1, budget, compare);
}

bool CValueSet::Profile(IProfileStore& store, ProfileMode mode, const std::string& section, const std::string& entry,
                        ValueTag tag)
{
    CTypedValue* element = Find(tag);
    if (!element)
        return false;
    switch (element->Type()) {
    case ValueType::Text:
    case ValueType::String: {
        if (mode == ProfileMode::Store)
            return store.WriteProfileString(section, entry, element->TextValue());
        // The current value is the default, so an entry missing from the store leaves the element
        // unchanged.
        const std::string loaded = store.GetProfileString(section, entry, element->TextValue());
        // The element keeps its kind: a String stays a String and a Text stays a Text.
        if (element->Type() == ValueType::String)
            element->SetStringObjectValue(loaded);
        else
            element->SetTextValue(loaded);
        return true;
    }
    case ValueType::Long:
        if (mode == ProfileMode::Store)
            return store.WriteProfileInt(section, entry, element->LongValue());
        element->SetLongValue(store.GetProfileInt(section, entry, element->LongValue()));
        return true;
    case ValueType::Byte:
        if (mode == ProfileMode::Store)
            return store.WriteProfileInt(section, entry, element->ByteValue());
        // Only the low 8 bits are kept: a stored 300 loads as 44.
        element->SetByteValue(static_cast<uint8_t>(store.GetProfileInt(section, entry, element->ByteValue()) & 0xFF));
        return true;
    // No other element type is moved to or from the store; the result is false and the element is
    // left untouched.
    default:
        return false;
    }
}

} // namespace devadire
