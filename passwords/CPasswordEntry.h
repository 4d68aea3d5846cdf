#pragma once

#include "engine/CSha1.h"
#include "passwords/EntryTags.h"
#include "values/CValueDate.h"
#include "values/CValueSet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devadire {

// One record of Password Management: a value set whose tags (passwords/EntryTags.h) name the
// fields. The entry type decides which fields exist beyond the common ones (type, reserved,
// description, info, password, and the optional expiry date).
//
// Texts are stored bytes, as everywhere in the value model (values/CTypedValue.h); the texts
// made for display (type name, expiry, column texts) are UTF-8. Paths are file-system paths in
// stored bytes; '/' separates their names.
class CPasswordEntry : public CValueSet
{
public:
    // A fresh entry: type 0, reserved 0, empty description, info and password.
    CPasswordEntry();
    // A deep copy of any typed value, taken as it is (an entry read from a list).
    explicit CPasswordEntry(const CTypedValue& value);

    // Removes every element, then sets tag 10 to 0, tag 50 to 0, and tags 1, 101 and 200 to the
    // empty text, in this order.
    void Reset();
    // Resets the entry, sets the type code and creates the type's own fields with empty values
    // (texts empty, byte blocks empty, the bit level 0). An unknown code gets no fields.
    void SetType(uint8_t type);
    // The byte under tag 10; 0 if absent or not a byte.
    uint8_t GetType() const;
    // The type's name in the active language; "Unknown password type" for codes outside the table.
    std::string GetTypeName() const;
    // The id of the type's 16x16 icon.
    uint32_t GetIconId() const;

    bool HasExpiry() const;
    // The date under tag 60 (an invalid date if there is none).
    CValueDate GetExpiry() const;
    void SetExpiry(const CValueDate& date);
    void ClearExpiry();

    // The expiry date in the date pattern of the active language, or "ever" without one.
    std::string GetExpiryText() const;
    // Empty without an expiry date; otherwise the whole days from `today` to the expiry date
    // (both taken as dates only): a positive count as a number, 0 as "TODAY", a negative count
    // as "EXPIRED".
    std::string GetDaysLeftText(const CValueDate& today) const;
    std::string GetDaysLeftText() const { return GetDaysLeftText(CValueDate::Now()); }

    // The text of a column of the management view (EntryColumn): the info text on one line, the
    // type name, the expiry text or the days-left text; empty for any other column.
    std::string GetColumnText(int column, const CValueDate& today) const;
    std::string GetColumnText(int column) const { return GetColumnText(column, CValueDate::Now()); }

    std::string GetDescription() const { return GetText(EntryTag::DESCRIPTION); }
    std::string GetInfo() const { return GetText(EntryTag::INFO); }

    // Makes the entry a KeyLink to `path`: its description is the file name part of the path
    // (a trailing '/' removed first), and the fingerprint of the file is taken if it can be.
    void CreateKeyLink(const std::string& path, const std::string& info, const std::string& password, uint8_t bitLevel);
    // Makes the entry a PKEx key pair. Both keys are stored with exactly 256 bytes: a shorter
    // key is padded with zero bytes, a longer one cut.
    void CreatePKExKeyPair(const std::string& name, const std::string& info, const std::vector<uint8_t>& publicKey,
                           const std::vector<uint8_t>& privateKey);
    // Makes the entry a Fingerprint entry holding `digest` for `path`.
    void CreateFingerprint(const std::string& name, const std::string& info, const std::string& path,
                           const Sha1Digest& digest);

    // Computes the fingerprint of the path under tag 260 and stores it under tag 230. An empty
    // path or a failed computation changes nothing; returns whether the fingerprint was stored.
    bool UpdateFingerprint();
    // True when no fingerprint is stored; otherwise whether the path's current fingerprint
    // equals the stored one (a failed computation, or a stored value that is not 20 bytes,
    // does not match).
    bool CheckFingerprint() const;

    // The default order of entries: descriptions ignoring case, then the higher type code
    // first, then info texts ignoring case, then the typed-value order of the whole entries.
    // Negative when `a` sorts first.
    static int CompareEntries(const CTypedValue& a, const CTypedValue& b);
};

// The file name part of a path: the text after the last '/' (a trailing '/' removed first), or
// the whole path when it holds none.
std::string FileNamePart(std::string path);

// Compares two stored texts ignoring case, character by character (UTF-8 sequences as one
// character, other bytes as Windows-1252).
int CompareTextsIgnoringCase(const std::string& a, const std::string& b);

} // namespace devadire
