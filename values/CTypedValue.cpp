/*
 * Holds one value of a type chosen at run time in a variant payload, converts it to and from the
 * archive record format, and orders values for sorting. A record is a 16-bit type code, a 16-bit
 * tag, a 32-bit payload size and then the payload. Store writes records through CArchiveWriter,
 * with SizePatch filling in sizes known only afterwards. Load reads them through CArchiveReader
 * into a temporary that replaces the value only on success. Arrays keep child values in
 * ArrayStorage that is either owned or attached from outside, and Compare, Store, Load and Sort
 * recurse through it. Byte payloads are wiped whenever they are released.
 */
#include "values/CTypedValue.h"

#include "platform/Wipe.h"
#include "values/CArchiveReader.h"
#include "values/CArchiveWriter.h"
#include "values/CValueSet.h"

#include <cassert>
#include <cstring>
#include <limits>
#include <new>

namespace devadire {

namespace {

// Only operator< is used, so a NaN double compares equal to anything.
template <typename T> int compareOrdered(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Lower case in Windows-1252: ASCII, the Latin-1 capitals (except the multiplication sign) and
// the four capitals of the 0x80 row. Texts that are UTF-8 because Windows-1252 cannot hold them
// fold only their ASCII letters in a meaningful way, but consistently, so the order stays sound.
uint8_t foldCase(uint8_t c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<uint8_t>(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E)
        return static_cast<uint8_t>(c + 0x10);
    if (c == 0x9F)
        return 0xFF;
    return c;
}

// Example: "ab" against "abc" agrees on two bytes and then returns -1 from the sizes. With
// ignoreCase, "abc" against "ABD" folds to "abc" and "abd" and returns -1 at the third byte.
int compareBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool ignoreCase)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t index = 0; index < common; ++index) {
        uint8_t left = ignoreCase ? foldCase(a[index]) : a[index];
        uint8_t right = ignoreCase ? foldCase(b[index]) : b[index];
        if (left != right)
            return left < right ? -1 : 1;
    }
    // The shorter text ends first: its terminator sorts before any character.
    return compareOrdered(a.size(), b.size());
}

// A static empty vector lets Bytes() return a reference even when the payload holds no bytes.
const std::vector<uint8_t>& emptyBytes()
{
    static const std::vector<uint8_t> empty;
    return empty;
}

// Records whose payload length is only known after writing get a placeholder size, patched
// once the payload is out.
class SizePatch
{
public:
    // The constructor records where the size goes and writes a zero placeholder there, so the
    // payload follows directly after it.
    explicit SizePatch(CArchiveWriter& archive)
        : m_archive(archive)
        , m_sizePosition(archive.Position())
    {
        m_archive.WriteInt32(0);
    }
    ~SizePatch()
    {
        // Example: a placeholder at offset 10 with the writer now at 27 gives a payload of 27 - 10
        // - 4 = 13 bytes. The patch runs when the object leaves scope, so it must be created
        // before the payload is written and destroyed only after.
        const size_t length = m_archive.Position() - m_sizePosition - 4;
        assert(length <= size_t(std::numeric_limits<int32_t>::max()));
        m_archive.PatchInt32(m_sizePosition, static_cast<int32_t>(length));
    }
    SizePatch(const SizePatch&) = delete;
    SizePatch& operator=(const SizePatch&) = delete;

private:
    CArchiveWriter& m_archive;
    size_t m_sizePosition;
};

bool isKnownType(uint16_t code)
{
    // Any code not listed falls through to false, and LoadRecord then keeps that record as a
    // block.
    switch (static_cast<ValueType>(code)) {
    case ValueType::Empty:
    case ValueType::Block:
    case ValueType::Array:
    case ValueType::Byte:
    case ValueType::Short:
    case ValueType::Long:
    case ValueType::Dword:
    case ValueType::Double:
    case ValueType::Reference:
    case ValueType::Text:
    case ValueType::String:
    case ValueType::Date:
    case ValueType::Vector:
        return true;
    }
    return false;
}

} // namespace

// ReleasePayload wipes byte payloads before dropping them. Owned array storage is freed by its
// unique_ptr, and attached storage is left alone.
CTypedValue::~CTypedValue()
{
    ReleasePayload();
}

CTypedValue::CTypedValue(const CTypedValue& other)
    : m_type(other.m_type)
    , m_tag(other.m_tag)
    , m_size(other.m_size)
{
    if (ArrayStorage* array = other.ArrayData()) {
        // A copy always owns its elements, also when the original is attached elsewhere.
        m_payload = std::make_unique<ArrayStorage>(*array);
        return;
    }
    // Every other alternative is copied as held. A reference's pointer is copied too, so both
    // values point at the same memory.
    std::visit(
        [this](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::unique_ptr<ArrayStorage>> || std::is_same_v<Held, ArrayStorage*>)
                m_payload = std::monostate{}; // an array without storage stays without
            else
                m_payload = held;
        },
        other.m_payload);
}

// The source is left Empty with no payload, but it keeps its tag.
CTypedValue::CTypedValue(CTypedValue&& other) noexcept
    : m_type(other.m_type)
    , m_tag(other.m_tag)
    , m_size(other.m_size)
    , m_payload(std::move(other.m_payload))
{
    other.m_payload = std::monostate{};
    other.m_type = ValueType::Empty;
    other.m_size = 0;
}

CTypedValue& CTypedValue::operator=(const CTypedValue& other)
{
    if (this != &other) {
        // Copy-and-swap: the old contents end up in copy and are released, with any bytes wiped,
        // when copy is destroyed. If the copy throws, this value is unchanged.
        CTypedValue copy(other);
        Swap(copy);
    }
    return *this;
}

CTypedValue& CTypedValue::operator=(CTypedValue&& other) noexcept
{
    if (this != &other) {
        CTypedValue taken(std::move(other));
        Swap(taken);
    }
    return *this;
}

void CTypedValue::Swap(CTypedValue& other) noexcept
{
    std::swap(m_type, other.m_type);
    std::swap(m_tag, other.m_tag);
    std::swap(m_size, other.m_size);
    m_payload.swap(other.m_payload);
}

// The type is left as it is, so each caller sets the type it wants right after this call; the tag
// is never touched.
void CTypedValue::ReleasePayload()
{
    if (auto* bytes = std::get_if<std::vector<uint8_t>>(&m_payload))
        WipeBuffer(bytes->data(), bytes->size());
    m_payload = std::monostate{};
    m_size = 0;
}

void CTypedValue::Clear()
{
    ReleasePayload();
    m_type = ValueType::Empty;
}

// Each type gets a matching zero payload, except Date, which starts at the current time, so
// Validate holds after the call.
void CTypedValue::SetType(ValueType type)
{
    ReleasePayload();
    m_type = type;
    switch (type) {
    case ValueType::Empty:
        return;
    case ValueType::Block:
    case ValueType::Text:
    case ValueType::String:
        m_payload = std::vector<uint8_t>{};
        return;
    case ValueType::Array:
        m_payload = std::make_unique<ArrayStorage>();
        return;
    case ValueType::Byte:
        m_payload = uint8_t{0};
        return;
    case ValueType::Short:
        m_payload = uint16_t{0};
        return;
    case ValueType::Long:
        m_payload = int32_t{0};
        return;
    case ValueType::Dword:
        m_payload = uint32_t{0};
        return;
    case ValueType::Double:
        m_payload = 0.0;
        return;
    case ValueType::Reference:
        m_payload = static_cast<const void*>(nullptr);
        return;
    case ValueType::Date:
        m_payload = CValueDate::Now();
        return;
    case ValueType::Vector:
        m_payload = CVector3{};
        return;
    }
    // Reached only for a code without a case above, and the value then falls back to Empty.
    assert(!"SetType with a code that is not a value type");
    m_type = ValueType::Empty;
}

// Factories

CTypedValue CTypedValue::Byte(uint8_t value)
{
    CTypedValue result;
    result.SetByteValue(value);
    return result;
}

CTypedValue CTypedValue::Short(uint16_t value)
{
    CTypedValue result;
    result.SetShortValue(value);
    return result;
}

CTypedValue CTypedValue::Long(int32_t value)
{
    CTypedValue result;
    result.SetLongValue(value);
    return result;
}

CTypedValue CTypedValue::Dword(uint32_t value)
{
    CTypedValue result;
    result.SetDwordValue(value);
    return result;
}

CTypedValue CTypedValue::Double(double value)
{
    CTypedValue result;
    result.SetDoubleValue(value);
    return result;
}

CTypedValue CTypedValue::DoubleFromHalves(uint32_t low, uint32_t high)
{
    const uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return Double(value);
}

CTypedValue CTypedValue::Text(std::string_view text)
{
    CTypedValue result;
    result.SetTextValue(text);
    return result;
}

CTypedValue CTypedValue::StringObject(std::string_view text)
{
    CTypedValue result;
    result.SetStringObjectValue(text);
    return result;
}

CTypedValue CTypedValue::Date(const CValueDate& date)
{
    CTypedValue result;
    result.SetDateValue(date);
    return result;
}

CTypedValue CTypedValue::Vector(const CVector3& vector)
{
    CTypedValue result;
    result.SetVectorValue(vector);
    return result;
}

// A negative size, or one the allocator refuses, gives an Empty value instead of a block.
CTypedValue CTypedValue::Block(int32_t size)
{
    CTypedValue result;
    if (size < 0)
        return result;
    try {
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        result.m_type = ValueType::Block;
        result.m_size = size;
        result.m_payload = std::move(bytes);
    } catch (const std::bad_alloc&) {
        result.Clear();
    }
    return result;
}

CTypedValue CTypedValue::Block(const void* data, size_t size)
{
    CTypedValue result;
    // Sizes above the int32 range give an Empty value, because m_size and the record size field
    // are 32-bit signed.
    if (size > size_t(std::numeric_limits<int32_t>::max()))
        return result;
    const auto* bytes = static_cast<const uint8_t*>(data);
    result.m_type = ValueType::Block;
    result.m_payload = size ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
    result.m_size = static_cast<int32_t>(size);
    return result;
}

CTypedValue CTypedValue::Reference(const void* data, int32_t size)
{
    CTypedValue result;
    result.m_type = ValueType::Reference;
    result.m_payload = data;
    // A negative size is stored as 0.
    result.m_size = size < 0 ? 0 : size;
    return result;
}

CTypedValue CTypedValue::Array()
{
    CTypedValue result;
    result.SetType(ValueType::Array);
    return result;
}

// Getters

uint8_t CTypedValue::ByteValue() const
{
    const auto* held = std::get_if<uint8_t>(&m_payload);
    // Each getter returns zero or a default when the type differs or the payload does not match
    // it, instead of failing.
    return m_type == ValueType::Byte && held ? *held : 0;
}

uint16_t CTypedValue::ShortValue() const
{
    const auto* held = std::get_if<uint16_t>(&m_payload);
    return m_type == ValueType::Short && held ? *held : 0;
}

int32_t CTypedValue::LongValue() const
{
    const auto* held = std::get_if<int32_t>(&m_payload);
    return m_type == ValueType::Long && held ? *held : 0;
}

uint32_t CTypedValue::DwordValue() const
{
    const auto* held = std::get_if<uint32_t>(&m_payload);
    return m_type == ValueType::Dword && held ? *held : 0;
}

double CTypedValue::DoubleValue() const
{
    const auto* held = std::get_if<double>(&m_payload);
    return m_type == ValueType::Double && held ? *held : 0.0;
}

std::string CTypedValue::TextValue() const
{
    return std::string(TextView());
}

std::string_view CTypedValue::TextView() const
{
    if (m_type != ValueType::Text && m_type != ValueType::String)
        return {};
    const auto* held = std::get_if<std::vector<uint8_t>>(&m_payload);
    if (!held || held->empty())
        return {};
    // The view points into the payload and is not null-terminated. It stays valid only until the
    // value is next changed.
    return std::string_view(reinterpret_cast<const char*>(held->data()), held->size());
}

CValueDate CTypedValue::DateValue() const
{
    const auto* held = std::get_if<CValueDate>(&m_payload);
    if (m_type == ValueType::Date && held)
        return *held;
    // Any value that is not a date yields CValueDate(0, 0, 0).
    CValueDate none(0, 0, 0);
    return none;
}

CVector3 CTypedValue::VectorValue() const
{
    const auto* held = std::get_if<CVector3>(&m_payload);
    return m_type == ValueType::Vector && held ? *held : CVector3{};
}

const std::vector<uint8_t>& CTypedValue::Bytes() const
{
    const auto* held = std::get_if<std::vector<uint8_t>>(&m_payload);
    // Only the payload is checked, not the type, so Text and String values also answer here; any
    // other payload gives the shared empty vector.
    return held ? *held : emptyBytes();
}

const void* CTypedValue::ReferenceValue() const
{
    const auto* held = std::get_if<const void*>(&m_payload);
    return m_type == ValueType::Reference && held ? *held : nullptr;
}

// Setters

void CTypedValue::SetByteValue(uint8_t value)
{
    ReleasePayload();
    m_type = ValueType::Byte;
    m_payload = value;
}

void CTypedValue::SetShortValue(uint16_t value)
{
    ReleasePayload();
    m_type = ValueType::Short;
    m_payload = value;
}

void CTypedValue::SetLongValue(int32_t value)
{
    ReleasePayload();
    m_type = ValueType::Long;
    m_payload = value;
}

void CTypedValue::SetDwordValue(uint32_t value)
{
    ReleasePayload();
    m_type = ValueType::Dword;
    m_payload = value;
}

void CTypedValue::SetDoubleValue(double value)
{
    ReleasePayload();
    m_type = ValueType::Double;
    m_payload = value;
}

void CTypedValue::SetTextValue(std::string_view text)
{
    // Build the copy first: `text` may view this value's own bytes.
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ReleasePayload();
    m_type = ValueType::Text;
    m_payload = std::move(bytes);
}

void CTypedValue::SetStringObjectValue(std::string_view text)
{
    // The copy is made before the release for the same reason as in SetTextValue.
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ReleasePayload();
    m_type = ValueType::String;
    m_payload = std::move(bytes);
}

void CTypedValue::SetDateValue(const CValueDate& date)
{
    // The copy is made first so that passing this value's own date, or its own vector below,
    // survives ReleasePayload.
    CValueDate copy = date;
    ReleasePayload();
    m_type = ValueType::Date;
    m_payload = copy;
}

void CTypedValue::SetVectorValue(const CVector3& vector)
{
    CVector3 copy = vector;
    ReleasePayload();
    m_type = ValueType::Vector;
    m_payload = copy;
}

// Arrays

CTypedValue::ArrayStorage* CTypedValue::ArrayData() const
{
    if (m_type != ValueType::Array)
        return nullptr;
    // An Array holds either a unique_ptr it owns or a pointer attached through AttachStorage. With
    // neither, as after DetachStorage, the result is null.
    if (const auto* owned = std::get_if<std::unique_ptr<ArrayStorage>>(&m_payload))
        return owned->get();
    if (const auto* attached = std::get_if<ArrayStorage*>(&m_payload))
        return *attached;
    return nullptr;
}

CTypedValue::ArrayStorage& CTypedValue::EnsureArray()
{
    if (m_type != ValueType::Array)
        SetType(ValueType::Array);
    if (ArrayStorage* array = ArrayData())
        return *array;
    // Reached when the value is already an Array without storage, for example after DetachStorage.
    m_payload = std::make_unique<ArrayStorage>();
    return *ArrayData();
}

void CTypedValue::AttachStorage(ArrayStorage* storage)
{
    // The storage is not owned: it must outlive this value or be detached first, and the
    // destructor leaves it alone.
    ReleasePayload();
    m_type = ValueType::Array;
    m_payload = storage;
}

void CTypedValue::DetachStorage()
{
    // Drops the pointer without freeing it. The value stays an Array with no storage, which
    // Validate reports as invalid until EnsureArray gives it new storage.
    if (IsAttachedStorage())
        m_payload = std::monostate{};
}

bool CTypedValue::IsAttachedStorage() const
{
    return m_type == ValueType::Array && std::holds_alternative<ArrayStorage*>(m_payload);
}

// Comparison

int CTypedValue::Compare(const CTypedValue& a, const CTypedValue& b)
{
    // Tags decide first and type codes second, so values with different tags or types never reach
    // the per-type comparison.
    if (a.m_tag != b.m_tag)
        return int(a.m_tag) - int(b.m_tag);
    if (a.m_type != b.m_type)
        return int(a.m_type) - int(b.m_type);

    switch (a.m_type) {
    case ValueType::Block: {
        // Blocks of different sizes are ordered by size alone, before any byte is looked at.
        if (a.m_size != b.m_size)
            return a.m_size < b.m_size ? -1 : 1;
        return compareBytes(a.Bytes(), b.Bytes(), false);
    }
    case ValueType::Array: {
        const ArrayStorage* left = a.ArrayData();
        const ArrayStorage* right = b.ArrayData();
        // An array without storage counts as empty. With both counts zero the loop does not run,
        // so a null side is never dereferenced.
        const size_t leftCount = left ? left->elements.size() : 0;
        const size_t rightCount = right ? right->elements.size() : 0;
        // The longer array sorts first.
        if (leftCount != rightCount)
            return leftCount > rightCount ? -1 : 1;
        for (size_t index = 0; index < leftCount; ++index) {
            const CTypedValue& x = left->elements[index];
            const CTypedValue& y = right->elements[index];
            // The left array's comparison routine, when set, is applied to both sides.
            const int order = left->compare ? left->compare(x, y) : Compare(x, y);
            // The first unequal pair decides, in its own direction, so that the order of two
            // arrays does not depend on which one is asked first.
            if (order != 0)
                return order < 0 ? -1 : 1;
        }
        return 0;
    }
    case ValueType::Byte:
        // Both operands widen to int, so the difference cannot overflow: 3 against 250 gives -247.
        return int(a.ByteValue()) - int(b.ByteValue());
    case ValueType::Short:
        return int(a.ShortValue()) - int(b.ShortValue());
    case ValueType::Long:
        // Compared, not subtracted: the difference of two 32-bit values may overflow.
        return compareOrdered(a.LongValue(), b.LongValue());
    case ValueType::Dword:
        // Dwords order as signed 32-bit numbers, like longs.
        return compareOrdered(static_cast<int32_t>(a.DwordValue()), static_cast<int32_t>(b.DwordValue()));
    case ValueType::Double:
        return compareOrdered(a.DoubleValue(), b.DoubleValue());
    case ValueType::Reference: {
        const void* left = a.ReferenceValue();
        const void* right = b.ReferenceValue();
        if (left == right)
            return 0;
        // std::less gives a total order even for pointers into different objects, which the
        // built-in < does not guarantee.
        return std::less<const void*>()(left, right) ? -1 : 1;
    }
    case ValueType::Text:
        return compareBytes(a.Bytes(), b.Bytes(), false);
    case ValueType::String:
        return compareBytes(a.Bytes(), b.Bytes(), true);
    case ValueType::Date:
        return CValueDate::Compare(a.DateValue(), b.DateValue());
    // Vectors have no order: any two vectors with the same tag compare equal.
    case ValueType::Vector:
    case ValueType::Empty:
        return 0;
    }
    return 0;
}

// Archive

void CTypedValue::Store(CArchiveWriter& archive) const
{
    // Every record starts with the type code, the tag and a 32-bit size, followed by a payload of
    // that size.
    archive.WriteUInt16(static_cast<uint16_t>(m_type));
    archive.WriteUInt16(m_tag);
    switch (m_type) {
    case ValueType::Empty:
    case ValueType::Reference: // a pointer means nothing in another process
        archive.WriteInt32(0);
        return;
    case ValueType::Block:
        archive.WriteInt32(m_size);
        archive.WriteBytes(Bytes().data(), Bytes().size());
        return;
    case ValueType::Array: {
        // The patch is destroyed on return, after every element record is written, so the size
        // covers the count and all nested records. Example: one Byte element gives 4 + 8 + 1 = 13.
        SizePatch patch(archive);
        const ArrayStorage* array = ArrayData();
        const size_t count = array ? array->elements.size() : 0;
        assert(count <= std::numeric_limits<uint32_t>::max());
        archive.WriteUInt32(static_cast<uint32_t>(count));
        for (size_t index = 0; index < count; ++index)
            array->elements[index].Store(archive);
        return;
    }
    case ValueType::Byte:
        archive.WriteInt32(1);
        archive.WriteByte(ByteValue());
        return;
    case ValueType::Short:
        archive.WriteInt32(2);
        archive.WriteUInt16(ShortValue());
        return;
    case ValueType::Long:
        archive.WriteInt32(4);
        archive.WriteInt32(LongValue());
        return;
    case ValueType::Dword:
        archive.WriteInt32(4);
        archive.WriteUInt32(DwordValue());
        return;
    case ValueType::Double:
        archive.WriteInt32(8);
        archive.WriteDouble(DoubleValue());
        return;
    case ValueType::Text:
    case ValueType::String: {
        // Example: the text "hi" writes the length byte 2 and then two bytes, for a size of 3.
        SizePatch patch(archive);
        archive.WriteCountedString(Bytes().data(), Bytes().size());
        return;
    }
    case ValueType::Date: {
        // The size comes to 9: four bytes for the year and five single-byte fields.
        SizePatch patch(archive);
        const CValueDate date = DateValue();
        archive.WriteInt32(date.Year());
        archive.WriteByte(date.Month());
        archive.WriteByte(date.Day());
        archive.WriteByte(date.Hour());
        archive.WriteByte(date.Minute());
        archive.WriteByte(date.Second());
        return;
    }
    case ValueType::Vector: {
        // Three doubles of 8 bytes each give a size of 24.
        SizePatch patch(archive);
        const CVector3 vector = VectorValue();
        archive.WriteDouble(vector.X());
        archive.WriteDouble(vector.Y());
        archive.WriteDouble(vector.Z());
        return;
    }
    }
    assert(!"Store of a value with an unknown type code");
}

ErrorOr<void> CTypedValue::Load(CArchiveReader& archive)
{
    // Reading into a temporary and swapping only on success leaves this value unchanged when the
    // input is short or malformed.
    CTypedValue loaded;
    if (auto result = loaded.LoadRecord(archive, 0); result.isError())
        return result;
    Swap(loaded);
    return {};
}

ErrorOr<void> CTypedValue::LoadRecord(CArchiveReader& archive, int depth)
{
    auto type = archive.ReadUInt16("record type");
    if (type.isError())
        return type.error();
    auto tag = archive.ReadUInt16("record tag");
    if (tag.isError())
        return tag.error();
    auto size = archive.ReadInt32("record size");
    if (size.isError())
        return size.error();

    // The tag is kept for every record, including unknown ones turned into blocks.
    m_tag = tag.value();
    const uint16_t code = type.value();
    if (!isKnownType(code) || code == uint16_t(ValueType::Block)) {
        // Unknown codes keep their bytes as a block, so that nothing a newer writer added is lost
        // silently and the records after it are still found.
        if (size.value() < 0)
            return archive.MakeError("block size", "negative");
        auto bytes = archive.ReadBlock(size_t(size.value()), "block bytes");
        if (bytes.isError())
            return bytes.error();
        // SetType installs an empty byte vector, which the read bytes then replace. m_size is set
        // last because the release inside SetType resets it.
        SetType(ValueType::Block);
        m_payload = bytes.releaseValue();
        m_size = size.value();
        return {};
    }

    const auto valueType = static_cast<ValueType>(code);
    switch (valueType) {
    case ValueType::Empty:
    // A Block code never reaches this point, since the branch above handles it.
    case ValueType::Block:
        Clear();
        return {};
    case ValueType::Reference:
        // The pointer was never written: a reference reads back as null.
        SetType(ValueType::Reference);
        return {};
    case ValueType::Array: {
        // depth counts the enclosing arrays and Load starts it at 0, so arrays at depths 0 to 63
        // are read and a deeper one is an error.
        if (depth >= CArchiveReader::MAX_NESTING)
            return archive.MakeError("array", "nested deeper than 64 levels");
        auto count = archive.ReadUInt32("element count");
        if (count.isError())
            return count.error();
        // Every element needs at least its 8-byte record header.
        if (count.value() > archive.Remaining() / 8)
            return archive.MakeError("element count", "larger than the rest of the input can hold");
        ArrayStorage& array = EnsureArray();
        for (uint32_t index = 0; index < count.value(); ++index) {
            CTypedValue element;
            // Elements read before a failure stay in this temporary and are dropped with it, since
            // Load swaps only on success.
            if (auto result = element.LoadRecord(archive, depth + 1); result.isError())
                return result;
            array.elements.push_back(std::move(element));
        }
        return {};
    }
    case ValueType::Byte: {
        auto value = archive.ReadByte("byte value");
        if (value.isError())
            return value.error();
        SetByteValue(value.value());
        return {};
    }
    case ValueType::Short: {
        auto value = archive.ReadUInt16("short value");
        if (value.isError())
            return value.error();
        SetShortValue(value.value());
        return {};
    }
    case ValueType::Long: {
        auto value = archive.ReadInt32("long value");
        if (value.isError())
            return value.error();
        SetLongValue(value.value());
        return {};
    }
    case ValueType::Dword: {
        auto value = archive.ReadUInt32("dword value");
        if (value.isError())
            return value.error();
        SetDwordValue(value.value());
        return {};
    }
    case ValueType::Double: {
        auto value = archive.ReadDouble("double value");
        if (value.isError())
            return value.error();
        SetDoubleValue(value.value());
        return {};
    }
    case ValueType::Text:
    case ValueType::String: {
        auto text = archive.ReadCountedString("text");
        if (text.isError())
            return text.error();
        // SetType gives a Text or String an empty vector, which the decoded text then replaces;
        // m_size stays 0 for texts.
        SetType(valueType);
        m_payload = text.releaseValue();
        return {};
    }
    case ValueType::Date: {
        auto year = archive.ReadInt32("date year");
        if (year.isError())
            return year.error();
        uint8_t fields[5] = {};
        if (auto read = archive.ReadBytes(fields, sizeof fields, "date fields"); read.isError())
            return read;
        // The five bytes are month, day, hour, minute and second, the order in which Store writes
        // them.
        SetDateValue(CValueDate(year.value(), fields[0], fields[1], fields[2], fields[3], fields[4]));
        return {};
    }
    case ValueType::Vector: {
        double coordinates[3] = {};
        for (double& coordinate : coordinates) {
            auto value = archive.ReadDouble("vector coordinate");
            if (value.isError())
                return value.error();
            coordinate = value.value();
        }
        SetVectorValue(CVector3(coordinates[0], coordinates[1], coordinates[2]));
        return {};
    }
    }
    return {};
}

// Checks that the payload alternative matches the type, and for a block that the byte count equals
// m_size.
bool CTypedValue::Validate() const
{
    switch (m_type) {
    case ValueType::Empty:
        return std::holds_alternative<std::monostate>(m_payload);
    case ValueType::Block: {
        const auto* bytes = std::get_if<std::vector<uint8_t>>(&m_payload);
        return bytes && bytes->size() == size_t(m_size);
    }
    case ValueType::Text:
    case ValueType::String:
        return std::holds_alternative<std::vector<uint8_t>>(m_payload);
    case ValueType::Array:
        return ArrayData() != nullptr;
    case ValueType::Byte:
        return std::holds_alternative<uint8_t>(m_payload);
    case ValueType::Short:
        return std::holds_alternative<uint16_t>(m_payload);
    case ValueType::Long:
        return std::holds_alternative<int32_t>(m_payload);
    case ValueType::Dword:
        return std::holds_alternative<uint32_t>(m_payload);
    case ValueType::Double:
        return std::holds_alternative<double>(m_payload);
    case ValueType::Reference:
        return std::holds_alternative<const void*>(m_payload);
    case ValueType::Date:
        return std::holds_alternative<CValueDate>(m_payload);
    case ValueType::Vector:
        return std::holds_alternative<CVector3>(m_payload);
    }
    return false;
}

void CTypedValue::Sort()
{
    ArrayStorage* array = ArrayData();
    if (!array || array->elements.size() < 2)
        return;
    // Without a routine of its own the array compares with Compare, and without a sort routine of
    // its own it uses CValueSet::QuickSort.
    const CompareRoutine compare = array->compare ? array->compare : CompareRoutine(&CTypedValue::Compare);
    if (array->sort)
        array->sort(array->elements, compare);
    else
        CValueSet::QuickSort(array->elements, compare);
}

} // namespace devadire
