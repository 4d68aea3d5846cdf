#pragma once

#include "values/CTypedValue.h"

#include <cstddef>
#include <string>

namespace devadire {

class IProfileStore;

// Whether a setter overwrites the first element with the tag or always appends a new one.
enum class SetMode { Replace, Append };

// Direction of the profile binding.
enum class ProfileMode { Load, Store };

// An array of typed values named by their tags: parameter block, record and unit of archiving.
// A value set is a typed value of type Array and archives as one type-2 record whose size
// covers the 32-bit element count and every element's record.
//
// Elements are named by tag; several elements may share a tag (SetMode::Append), and then the
// first one counts for Get, Has, Remove and the typed getters.
//
// A set normally owns its elements. Attach() makes it a view on the array of another typed
// value instead: changes through the view go to that array, and the view must not outlive it
// (nor the array be replaced or re-typed while the view is used). Copies of a view own their
// elements.
//
// A set that read a record of another type from an archive (or was re-typed) has no elements for
// the reading operations; the first changing operation turns it into an empty array again.
class CValueSet : public CTypedValue
{
public:
    // An empty owned array, tag 0.
    CValueSet();
    explicit CValueSet(ValueTag tag);
    // A deep copy of any typed value.
    explicit CValueSet(const CTypedValue& value);

    // A view on `arrayValue`'s array (see the class comment). `arrayValue` must be an Array.
    static CValueSet ViewOf(CTypedValue& arrayValue);
    void Attach(CTypedValue& arrayValue);
    // Forgets the attached array without touching it (an owned array is released instead); the
    // set is then an array without storage (Validate() fails) until something is added.
    void Detach();
    bool IsAttached() const { return IsAttachedStorage(); }

    size_t Count() const;
    // index < Count().
    CTypedValue& At(size_t index);
    const CTypedValue& At(size_t index) const;
    // index <= Count().
    void InsertAt(size_t index, const CTypedValue& value);
    void Append(const CTypedValue& value);
    // Removes up to `count` elements from `index` on; indices past the end are ignored.
    void RemoveAt(size_t index, size_t count = 1);

    bool Has(ValueTag tag) const;
    // Removes the first element with the tag; false if there was none.
    bool Remove(ValueTag tag);
    // The first element with the tag, or null.
    const CTypedValue* Find(ValueTag tag) const;
    CTypedValue* Find(ValueTag tag);

    // Stores `value` under `tag` (the stored copy carries `tag`, whatever tag `value` had).
    void Set(ValueTag tag, const CTypedValue& value, SetMode mode = SetMode::Replace);
    // A copy of the first element with the tag, or an empty value carrying the tag.
    CTypedValue Get(ValueTag tag) const;
    // A copy of an Array element as a set; an empty set carrying the tag if there is none.
    CValueSet GetSet(ValueTag tag) const;

    void SetByte(ValueTag tag, uint8_t value, SetMode mode = SetMode::Replace);
    void SetShort(ValueTag tag, uint16_t value, SetMode mode = SetMode::Replace);
    void SetLong(ValueTag tag, int32_t value, SetMode mode = SetMode::Replace);
    void SetDword(ValueTag tag, uint32_t value, SetMode mode = SetMode::Replace);
    void SetDouble(ValueTag tag, double value, SetMode mode = SetMode::Replace);
    // `text` is stored bytes (see CTypedValue).
    void SetText(ValueTag tag, std::string_view text, SetMode mode = SetMode::Replace);
    void SetDate(ValueTag tag, const CValueDate& date, SetMode mode = SetMode::Replace);
    void SetVector(ValueTag tag, const CVector3& vector, SetMode mode = SetMode::Replace);

    // The first element's value if its type is exactly the getter's type, else `defaultValue`.
    uint8_t GetByte(ValueTag tag, uint8_t defaultValue = 0) const;
    uint16_t GetShort(ValueTag tag, uint16_t defaultValue = 0) const;
    int32_t GetLong(ValueTag tag, int32_t defaultValue = 0) const;
    uint32_t GetDword(ValueTag tag, uint32_t defaultValue = 0) const;
    double GetDouble(ValueTag tag, double defaultValue = 0.0) const;
    // Accepts Text and String elements.
    std::string GetText(ValueTag tag, const std::string& defaultValue = std::string()) const;
    CValueDate GetDate(ValueTag tag, const CValueDate& defaultValue) const;
    CVector3 GetVector(ValueTag tag, const CVector3& defaultValue = CVector3()) const;

    // Copies the element with `tag` from `source` (replacing); nothing happens and false is
    // returned when `source` has no such element.
    bool CopyElement(const CValueSet& source, ValueTag tag);

    // The routines that Sort() uses; an empty routine restores the default.
    void SetCompareRoutine(CompareRoutine compare);
    void SetSortRoutine(SortRoutine sort);

    // The default sort: a quicksort over the whole array around a copy of the middle element
    // (see the implementation for the exact order of comparisons and swaps). Safe with compare
    // routines that are not consistent: the result is then some order of the same elements.
    // Inputs that defeat the middle pivot are finished with a heapsort instead of taking
    // quadratic time.
    static void QuickSort(std::vector<CTypedValue>& elements, const CompareRoutine& compare);

    // Stores or loads the element with `tag` as profile entry `entry` of `section`, by the
    // element's type: Text (and String) through the profile string, Long through the profile
    // integer, Byte through the profile integer truncated to 8 bits. Loading replaces the
    // element with the profile's value and passes the element's current value as the default,
    // so a missing entry leaves it as it was. False when the element is missing, of another
    // type, or the store could not write.
    bool Profile(IProfileStore& store, ProfileMode mode, const std::string& section, const std::string& entry,
                 ValueTag tag);

private:
    std::vector<CTypedValue>* Elements() const;
};

} // namespace devadire
