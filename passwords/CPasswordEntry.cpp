/*
 * Keeps the fields of one password entry in a value set and derives its display texts and sort
 * order from them. The Create methods each begin with SetType, which resets the entry and adds the
 * type's empty fields; the caller's values are filled in after that. Comparisons use a two-pass,
 * case- and accent-insensitive text order built from three helpers: foldCodePoint, baseLetter and
 * codePoints. Expiry texts work on dates only, and the fingerprint methods read the path stored
 * under the PATH tag.
 */
#include "passwords/CPasswordEntry.h"

#include "app/Formatters.h"
#include "app/LanguageCode.h"
#include "engine/Fingerprint.h"
#include "passwords/EntryLabels.h"
#include "platform/TextCodec.h"
#include "platform/Wipe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace devadire {

namespace {

constexpr size_t KEY_SIZE = 256;

constexpr uint32_t LABEL_EVER = 6101;
constexpr uint32_t LABEL_TODAY = 6102;
constexpr uint32_t LABEL_EXPIRED = 6103;

// Lower case of a code point for the scripts that entry names are written in: Latin (ASCII,
// Latin-1, Latin Extended-A), Greek and Cyrillic capitals.
uint32_t foldCodePoint(uint32_t c)
{
    // Each range maps a capital to its lower case by a fixed offset or to the next code point; a
    // code point outside every range comes back unchanged.
    if (c >= 'A' && c <= 'Z')
        return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c == 0x178)
        return 0xFF;
    // In these Latin Extended-A ranges capitals and small letters alternate, so only the capital's
    // parity is moved up by one: 0x100 becomes 0x101, while 0x101 is left as it is.
    if (c >= 0x100 && c <= 0x137 && (c % 2) == 0)
        return c + 1;
    if (c >= 0x139 && c <= 0x148 && (c % 2) == 1)
        return c + 1;
    if (c >= 0x14A && c <= 0x177 && (c % 2) == 0)
        return c + 1;
    if (c >= 0x179 && c <= 0x17E && (c % 2) == 1)
        return c + 1;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

// The letter without its accent, for the first pass of a comparison: Latin-1 letters with
// diacritics sort with their base letter ("äpfel" before "Zebra").
uint32_t baseLetter(uint32_t c)
{
    static const char BASE[] = "aaaaaaaceeeeiiiidnooooo*ouuuuyty"; // 0xE0 to 0xFF
    // Folding comes first, so capitals and small letters share one entry of BASE, which is indexed
    // by the folded code point minus 0xE0.
    c = foldCodePoint(c);
    if (c == 0xDF)
        return 's';
    if (c >= 0xE0 && c <= 0xFF && c != 0xF7)
        return static_cast<uint8_t>(BASE[c - 0xE0]);
    return c;
}

// The code points of valid UTF-8 text.
std::vector<uint32_t> codePoints(const std::string& utf8)
{
    std::vector<uint32_t> points;
    points.reserve(utf8.size());
    size_t index = 0;
    // Precondition: the text is valid UTF-8, because the lead byte alone decides the length. A
    // sequence cut off at the end of the text keeps the bits read so far, and index then steps
    // past the end, which ends the loop.
    while (index < utf8.size()) {
        auto lead = static_cast<uint8_t>(utf8[index]);
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t point = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (size_t next = 1; next < length && index + next < utf8.size(); ++next)
            point = (point << 6) | (static_cast<uint8_t>(utf8[index + next]) & 0x3F);
        points.push_back(point);
        index += length;
    }
    return points;
}

// A field of an entry that may be any typed value; reads only, through a view.
const CTypedValue* fieldOf(const CTypedValue& entry, ValueTag tag)
{
    // Non-arrays and arrays that fail Validate give null, so textOf and typeOf fall back to an
    // empty text or type 0. Those callers copy the value at once.
    if (entry.Type() != ValueType::Array || !entry.Validate())
        return nullptr;
    CValueSet view = CValueSet::ViewOf(const_cast<CTypedValue&>(entry));
    // Find is called through a const reference, so this lookup only reads the entry.
    const CValueSet& readOnly = view;
    return readOnly.Find(tag);
}

std::string textOf(const CTypedValue& entry, ValueTag tag)
{
    const CTypedValue* field = fieldOf(entry, tag);
    return field ? field->TextValue() : std::string();
}

uint8_t typeOf(const CTypedValue& entry)
{
    const CTypedValue* field = fieldOf(entry, EntryTag::TYPE);
    return field ? field->ByteValue() : 0;
}

} // namespace

std::string FileNamePart(std::string path)
{
    // Examples: "a/b/" gives "b", "file" gives "file", and "/" gives "" because it is empty once
    // the slash is removed.
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int CompareTextsIgnoringCase(const std::string& a, const std::string& b)
{
    std::vector<uint32_t> left = codePoints(platform::fromStoredText(a));
    std::vector<uint32_t> right = codePoints(platform::fromStoredText(b));
    // First pass: the accent-free letters decide. Then a shorter text sorts first, and only texts
    // that are equal so far and of equal length go on to the folded letters, which keep accents.
    // Example: "Äb" against "ab" ties in both earlier steps; folded, 0xE4 is greater than 0x61, so
    // the result is 1.
    size_t common = std::min(left.size(), right.size());
    for (size_t index = 0; index < common; ++index) {
        uint32_t l = baseLetter(left[index]);
        uint32_t r = baseLetter(right[index]);
        if (l != r)
            return l < r ? -1 : 1;
    }
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    for (size_t index = 0; index < common; ++index) {
        uint32_t l = foldCodePoint(left[index]);
        uint32_t r = foldCodePoint(right[index]);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

CPasswordEntry::CPasswordEntry()
{
    Reset();
}

CPasswordEntry::CPasswordEntry(const CTypedValue& value)
    : CValueSet(value)
{ }

void CPasswordEntry::Reset()
{
    // Clears every element, including any type-specific fields from an earlier type, before the
    // common fields are set again.
    RemoveAt(0, Count());
    SetByte(EntryTag::TYPE, 0);
    SetLong(EntryTag::RESERVED, 0);
    SetText(EntryTag::DESCRIPTION, "");
    SetText(EntryTag::INFO, "");
    SetText(EntryTag::PASSWORD, "");
}

void CPasswordEntry::SetType(uint8_t type)
{
    // Resetting first means changing the type drops every field of the old type.
    Reset();
    SetByte(EntryTag::TYPE, type);
    const EntryTypeInfo& info = EntryTypeFor(type);
    for (size_t index = 0; index < info.tagCount; ++index) {
        ValueTag tag = info.tags[index];
        switch (tag) {
        case EntryTag::PRIVATE_KEY:
        case EntryTag::PUBLIC_KEY:
        case EntryTag::FINGERPRINT:
            Set(tag, CTypedValue::Block(0));
            break;
        case EntryTag::BIT_LEVEL:
            SetByte(tag, 0);
            break;
        default:
            SetText(tag, "");
            break;
        }
    }
}

uint8_t CPasswordEntry::GetType() const
{
    return GetByte(EntryTag::TYPE);
}

std::string CPasswordEntry::GetTypeName() const
{
    return GetEntryLabel(EntryTypeFor(GetType()).nameLabel);
}

uint32_t CPasswordEntry::GetIconId() const
{
    return EntryTypeFor(GetType()).iconId;
}

bool CPasswordEntry::HasExpiry() const
{
    return Has(EntryTag::EXPIRY);
}

CValueDate CPasswordEntry::GetExpiry() const
{
    // An invalid date is the fallback, so a missing expiry cannot be taken for a real date.
    CValueDate none(0, 0, 0);
    none.SetValid(false);
    return GetDate(EntryTag::EXPIRY, none);
}

void CPasswordEntry::SetExpiry(const CValueDate& date)
{
    SetDate(EntryTag::EXPIRY, date);
}

void CPasswordEntry::ClearExpiry()
{
    // Loops until Remove reports nothing found, so every element under the expiry tag goes,
    // duplicates included.
    while (Remove(EntryTag::EXPIRY)) { }
}

std::string CPasswordEntry::GetExpiryText() const
{
    if (!HasExpiry())
        return GetEntryLabel(LABEL_EVER);
    return FormatLongDate(GetExpiry(), GetLanguage());
}

std::string CPasswordEntry::GetDaysLeftText(const CValueDate& today) const
{
    if (!HasExpiry())
        return {};
    CValueDate expiry = GetExpiry();
    // Both dates lose their time of day before subtracting, and rounding turns the difference into
    // a whole day count. Example: an expiry on the day after today gives 1, so the text "1".
    expiry.ReduceToDate();
    CValueDate now = today;
    now.ReduceToDate();
    double days = std::round(expiry - now);
    if (days > 0)
        return std::to_string(static_cast<long long>(days));
    if (days == 0)
        return GetEntryLabel(LABEL_TODAY);
    return GetEntryLabel(LABEL_EXPIRED);
}

std::string CPasswordEntry::GetColumnText(int column, const CValueDate& today) const
{
    switch (column) {
    case EntryColumn::INFO: {
        std::string info = GetInfo();
        // Line breaks become blanks before conversion, so the info column stays on one line.
        std::replace(info.begin(), info.end(), '\r', ' ');
        std::replace(info.begin(), info.end(), '\n', ' ');
        return platform::fromStoredText(info);
    }
    case EntryColumn::TYPE:
        return GetTypeName();
    case EntryColumn::EXPIRY:
        return GetExpiryText();
    case EntryColumn::DAYS_LEFT:
        return GetDaysLeftText(today);
    default:
        return {};
    }
}

void CPasswordEntry::CreateKeyLink(const std::string& path, const std::string& info, const std::string& password,
                                   uint8_t bitLevel)
{
    // SetType resets the entry, so it must come before every other field is set.
    SetType(EntryType::KEYLINK);
    SetText(EntryTag::DESCRIPTION, FileNamePart(path));
    SetText(EntryTag::INFO, info);
    SetText(EntryTag::PATH, path);
    SetByte(EntryTag::BIT_LEVEL, bitLevel);
    SetText(EntryTag::PASSWORD, password);
    // Runs after the path is stored, because it reads the PATH tag. If it fails, the fingerprint
    // field keeps whatever SetType left there.
    UpdateFingerprint();
}

void CPasswordEntry::CreatePKExKeyPair(const std::string& name, const std::string& info,
                                       const std::vector<uint8_t>& publicKey, const std::vector<uint8_t>& privateKey)
{
    SetType(EntryType::PKEX_KEY_PAIR);
    SetText(EntryTag::DESCRIPTION, name);
    SetText(EntryTag::INFO, info);
    auto storeKey = [this](ValueTag tag, const std::vector<uint8_t>& key) {
        // The buffer is zero-filled, so a short key is padded with zeros; min() cuts a long key.
        // Example: a 300-byte key keeps its first 256 bytes. The stack copy is wiped once stored.
        uint8_t exact[KEY_SIZE] = {};
        std::memcpy(exact, key.data(), std::min(key.size(), KEY_SIZE));
        Set(tag, CTypedValue::Block(exact, KEY_SIZE));
        WipeBuffer(exact, KEY_SIZE);
    };
    storeKey(EntryTag::PRIVATE_KEY, privateKey);
    storeKey(EntryTag::PUBLIC_KEY, publicKey);
}

void CPasswordEntry::CreateFingerprint(const std::string& name, const std::string& info, const std::string& path,
                                       const Sha1Digest& digest)
{
    SetType(EntryType::FINGERPRINT);
    SetText(EntryTag::DESCRIPTION, name);
    SetText(EntryTag::INFO, info);
    SetText(EntryTag::PATH, path);
    Set(EntryTag::FINGERPRINT, CTypedValue::Block(digest.data(), digest.size()));
}

bool CPasswordEntry::UpdateFingerprint()
{
    std::string path = GetText(EntryTag::PATH);
    if (path.empty())
        return false;
    auto digest = ComputeFingerprint(platform::fromStoredText(path));
    if (!digest)
        return false;
    Set(EntryTag::FINGERPRINT, CTypedValue::Block(digest->data(), digest->size()));
    return true;
}

bool CPasswordEntry::CheckFingerprint() const
{
    const CTypedValue* stored = Find(EntryTag::FINGERPRINT);
    // An entry without a stored fingerprint has nothing to check against, so it passes.
    if (!stored)
        return true;
    auto digest = ComputeFingerprint(platform::fromStoredText(GetText(EntryTag::PATH)));
    if (!digest)
        return false;
    const std::vector<uint8_t>& bytes = stored->Bytes();
    // Checking the type first means a stored value that is not a byte block never matches,
    // whatever its bytes.
    return stored->Type() == ValueType::Block && bytes.size() == digest->size()
        && std::equal(bytes.begin(), bytes.end(), digest->begin());
}

int CPasswordEntry::CompareEntries(const CTypedValue& a, const CTypedValue& b)
{
    int result = CompareTextsIgnoringCase(textOf(a, EntryTag::DESCRIPTION), textOf(b, EntryTag::DESCRIPTION));
    if (result != 0)
        return result;
    int typeA = typeOf(a);
    int typeB = typeOf(b);
    // Subtracting b's type from a's puts the higher code first: types 3 and 1 give -2, so a sorts
    // first.
    if (typeA != typeB)
        return typeB - typeA;
    result = CompareTextsIgnoringCase(textOf(a, EntryTag::INFO), textOf(b, EntryTag::INFO));
    if (result != 0)
        return result;
    // The last tie-break compares the whole entries, so two entries that differ in any way do not
    // come out equal here.
    return CTypedValue::Compare(a, b);
}

} // namespace devadire
