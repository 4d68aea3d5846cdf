#pragma once

#include "platform/ErrorOr.h"
#include "values/CValueDate.h"
#include "values/CVector3.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace devadire {

class CArchiveReader;
class CArchiveWriter;

// The identifier under which a value stands in a value set.
using ValueTag = uint16_t;

// Type codes as they appear in archives.
enum class ValueType : uint16_t {
    Empty = 0,
    Block = 1, // owned bytes
    Array = 2, // owned (or attached) array of typed values, see CValueSet
    Byte = 10, // unsigned 8-bit
    Short = 20, // unsigned 16-bit
    Long = 40, // signed 32-bit
    Dword = 41, // unsigned 32-bit, a kind of its own beside Long
    Double = 80, // IEEE 64-bit
    Reference = 100, // pointer and byte length, not owned; archives as nothing
    Text = 110, // owned text
    String = 1001, // owned string object
    Date = 3010, // CValueDate
    Vector = 3510, // CVector3
};

// A self-describing value: a type code, a 16-bit tag and the payload of that type. It archives
// itself as one record: type (16 bits), tag (16 bits), size (32 bits, signed), payload, all
// little-endian.
//
// Texts (Text and String) hold stored bytes: Windows-1252 where possible, else UTF-8, as in
// platform/TextCodec.h. The value model never converts them, so what is read is written back
// byte for byte; the user interface converts at its own boundary with platform::fromStoredText
// and platform::toStoredText. The only conversion inside the model is on reading a
// wide-character string from an archive (CArchiveReader::ReadCountedString). A text keeps every
// byte it is given, NUL included.
//
// Texts and byte blocks may carry passwords: their bytes are wiped whenever the value releases
// them (destruction, Clear, re-typing, assignment over them).
//
// The tag survives Clear and re-typing; copying and assignment copy it with the rest.
class CTypedValue
{
public:
    // Negative: a sorts first; 0: equal; positive: b sorts first.
    using CompareRoutine = std::function<int(const CTypedValue& a, const CTypedValue& b)>;
    // Orders a whole array with the given compare routine.
    using SortRoutine = std::function<void(std::vector<CTypedValue>& elements, const CompareRoutine& compare)>;

    CTypedValue() = default;
    virtual ~CTypedValue();
    CTypedValue(const CTypedValue& other);
    CTypedValue(CTypedValue&& other) noexcept;
    CTypedValue& operator=(const CTypedValue& other);
    CTypedValue& operator=(CTypedValue&& other) noexcept;

    static CTypedValue Byte(uint8_t value);
    static CTypedValue Short(uint16_t value);
    static CTypedValue Long(int32_t value);
    static CTypedValue Dword(uint32_t value);
    static CTypedValue Double(double value);
    // The double whose IEEE bits are high:low.
    static CTypedValue DoubleFromHalves(uint32_t low, uint32_t high);
    static CTypedValue Text(std::string_view text);
    static CTypedValue StringObject(std::string_view text);
    static CTypedValue Date(const CValueDate& date);
    static CTypedValue Vector(const CVector3& vector);
    // `size` zero bytes; an empty value (type Empty) if the size is negative or cannot be allocated.
    static CTypedValue Block(int32_t size);
    static CTypedValue Block(const void* data, size_t size);
    // Not owned: the caller keeps `data` alive as long as the value (and its copies) use it.
    static CTypedValue Reference(const void* data, int32_t size);
    // An empty array with the default compare and sort routines.
    static CTypedValue Array();

    ValueType Type() const { return m_type; }
    ValueTag Tag() const { return m_tag; }
    void SetTag(ValueTag tag) { m_tag = tag; }
    // Byte count of a block or reference; 0 for every other type.
    int32_t Size() const { return m_size; }

    // Releases the payload: type Empty, size 0, tag kept.
    void Clear();
    // Releases the payload and creates the new type's empty storage, tag kept: 0 for numbers,
    // the current local time for a date, a zero vector, empty text, an empty owned array.
    void SetType(ValueType type);
    void Swap(CTypedValue& other) noexcept;

    // The payload when the type matches exactly; otherwise 0, empty or null.
    uint8_t ByteValue() const;
    uint16_t ShortValue() const;
    int32_t LongValue() const;
    uint32_t DwordValue() const;
    double DoubleValue() const;
    // Text or String.
    std::string TextValue() const;
    std::string_view TextView() const;
    CValueDate DateValue() const;
    CVector3 VectorValue() const;
    // Block bytes (or text bytes for Text and String); empty for other types.
    const std::vector<uint8_t>& Bytes() const;
    const void* ReferenceValue() const;

    // Re-type to the setter's type (tag kept) and store the value.
    void SetByteValue(uint8_t value);
    void SetShortValue(uint16_t value);
    void SetLongValue(int32_t value);
    void SetDwordValue(uint32_t value);
    void SetDoubleValue(double value);
    void SetTextValue(std::string_view text);
    void SetStringObjectValue(std::string_view text);
    void SetDateValue(const CValueDate& date);
    void SetVectorValue(const CVector3& vector);

    // The ordering of typed values: tags first, then type codes, then the payloads: blocks by
    // size, then bytewise; arrays longer first, then by the first unequal element pair (with the
    // first array's compare routine); bytes, shorts unsigned; longs and dwords as signed 32-bit
    // numbers; doubles numerically; references equal only to the same pointer; texts bytewise
    // (unsigned); string objects bytewise ignoring case (Windows-1252 letters); dates by year,
    // month, day, hour, minute, second; vectors and empty values always equal. Only the sign of
    // the result is meaningful, and Compare(a, b) and Compare(b, a) always have opposite signs
    // (or are both 0) except for doubles that are NaN.
    static int Compare(const CTypedValue& a, const CTypedValue& b);

    // Writes this value as one record.
    virtual void Store(CArchiveWriter& archive) const;
    // Reads one record into this value. On failure the value is unchanged and the error says
    // which field was short or wrong and where. An attached value set that loads becomes an
    // ordinary owned value; the array it was attached to is not touched.
    virtual ErrorOr<void> Load(CArchiveReader& archive);
    // Whether the payload matches the type (an Array without storage is not valid).
    virtual bool Validate() const;
    // Arrays of two or more elements are ordered with their sort routine (default: the
    // quicksort of CValueSet) and compare routine (default: Compare); other values are left as
    // they are.
    virtual void Sort();

protected:
    struct ArrayStorage
    {
        std::vector<CTypedValue> elements;
        CompareRoutine compare; // empty: CTypedValue::Compare
        SortRoutine sort; // empty: CValueSet::QuickSort
    };

    // The array's storage: owned, attached, or null (no storage, see CValueSet::Detach).
    ArrayStorage* ArrayData() const;
    // Makes this value an array with storage if it is not one already (tag kept).
    ArrayStorage& EnsureArray();
    void AttachStorage(ArrayStorage* storage);
    void DetachStorage();
    bool IsAttachedStorage() const;

private:
    friend class CValueSet;
    friend class CValueNode;

    void ReleasePayload();
    ErrorOr<void> LoadRecord(CArchiveReader& archive, int depth);

    using Payload
        = std::variant<std::monostate, uint8_t, uint16_t, int32_t, uint32_t, double, const void*, std::vector<uint8_t>,
                       CValueDate, CVector3, std::unique_ptr<ArrayStorage>, ArrayStorage*>;

    ValueType m_type = ValueType::Empty;
    ValueTag m_tag = 0;
    int32_t m_size = 0;
    Payload m_payload;
};

inline void swap(CTypedValue& a, CTypedValue& b) noexcept
{
    a.Swap(b);
}

} // namespace devadire
