/*
 * Checks CPasswordEntry: its archived form, the fields SetType lays out for each entry type, type
 * names and icons, expiry and column texts, sort order, key links with file fingerprints and key
 * pairs, and finally the EntryLabels text table. The entry() helper sets the type before anything
 * else because SetType starts the entry afresh, which would erase a description set earlier.
 * GermanTexts switches the active language until the end of its scope and then restores English,
 * so tests declare it after all their English checks.
 */
#include "passwords/CPasswordEntry.h"
#include "passwords/EntryLabels.h"

#include "app/LocalisedStrings.h"
#include "engine/Fingerprint.h"
#include "tests/support/TempFolder.h"
#include "values/CArchiveReader.h"
#include "values/CArchiveWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace devadire;
using namespace devadire::test;

namespace {

std::vector<ValueTag> tagsOf(const CValueSet& set)
{
    // Tags are collected in stored order, which is what the layout tests compare.
    std::vector<ValueTag> tags;
    for (size_t index = 0; index < set.Count(); ++index)
        tags.push_back(set.At(index).Tag());
    return tags;
}

CPasswordEntry entry(const std::string& description, uint8_t type, const std::string& info = "")
{
    CPasswordEntry result;
    result.SetType(type);
    result.SetText(EntryTag::DESCRIPTION, description);
    result.SetText(EntryTag::INFO, info);
    return result;
}

struct GermanTexts
{
    GermanTexts() { SetActiveLanguage(Language::German); }
    ~GermanTexts() { SetActiveLanguage(Language::English); }
};

} // namespace

TEST(CPasswordEntry, FreshEntryArchivesFiveElementsInOrder)
{
    CPasswordEntry fresh;
    CArchiveWriter archive;
    fresh.Store(archive);
    const auto& bytes = archive.Bytes();
    // Twelve bytes are enough to read the header fields checked below: the 16-bit record type at
    // offsets 0 and 1, and the element count at offset 8.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 2) << "a type-2 record";
    EXPECT_EQ(bytes[8], 5) << "five elements";

    CPasswordEntry read;
    CArchiveReader reader(bytes);
    ASSERT_FALSE(read.Load(reader).isError());
    // These are the five common tags in the order a fresh entry stores them; Load has to keep that
    // order.
    EXPECT_EQ(tagsOf(read), (std::vector<ValueTag>{10, 50, 1, 101, 200}));
    EXPECT_EQ(read.Find(EntryTag::TYPE)->Type(), ValueType::Byte);
    EXPECT_EQ(read.Find(EntryTag::RESERVED)->Type(), ValueType::Long);
    EXPECT_EQ(read.Find(EntryTag::PASSWORD)->Type(), ValueType::Text);
}

TEST(CPasswordEntry, SetTypeAppendsTheTypesFieldsInTableOrder)
{
    const std::vector<ValueTag> common = {10, 50, 1, 101, 200};
    struct Case
    {
        uint8_t type;
        std::vector<ValueTag> added;
    };
    const Case cases[] = {
        {0, {}},
        {1, {260, 500}},
        {10, {220, 221}},
        {20, {230}},
        {50, {250}},
        {51, {250, 260}},
        {52, {250, 270, 271}},
        {55, {1200, 1201, 1202}},
        {56, {1210, 1211}},
        {57, {1220}},
        {100, {701, 700, 705, 710, 720}},
        {200, {300, 310, 320, 330}}, // tag 200 stays where it is and empty
        {7, {}},
    };
    // Every case starts from an entry that has a password and an expiry, so the checks also prove
    // that SetType clears both.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        CPasswordEntry typed;
        typed.SetText(EntryTag::PASSWORD, "old secret");
        typed.SetDate(EntryTag::EXPIRY, CValueDate(2030, 1, 1));
        typed.SetType(c.type);
        std::vector<ValueTag> expected = common;
        // The expected order is the five common tags, then the type's own tags appended in table
        // order. Types 0 and 7 add nothing.
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(tagsOf(typed), expected);
        EXPECT_EQ(typed.GetType(), c.type);
        EXPECT_EQ(typed.GetText(EntryTag::PASSWORD), "") << "setting a type starts afresh";
        EXPECT_FALSE(typed.HasExpiry());
    }
    CPasswordEntry keyLink;
    keyLink.SetType(EntryType::KEYLINK);
    // Field value types come from the table too: a key link's bit level is a byte, and a key
    // pair's private key is an empty block.
    EXPECT_EQ(keyLink.Find(EntryTag::BIT_LEVEL)->Type(), ValueType::Byte);
    CPasswordEntry pair;
    pair.SetType(EntryType::PKEX_KEY_PAIR);
    EXPECT_EQ(pair.Find(EntryTag::PRIVATE_KEY)->Type(), ValueType::Block);
    EXPECT_EQ(pair.Find(EntryTag::PRIVATE_KEY)->Size(), 0);
}

TEST(CPasswordEntry, UnknownTypeShowsAsUnknownAndKeepsItsCode)
{
    CPasswordEntry odd = entry("odd", 7);
    EXPECT_EQ(odd.GetTypeName(), "Unknown password type");
    EXPECT_EQ(odd.GetIconId(), 1181u);
    CArchiveWriter archive;
    // Storing and loading keep the unknown code 7 instead of mapping it to a known type.
    odd.Store(archive);
    CPasswordEntry read;
    CArchiveReader reader(archive.Bytes());
    ASSERT_FALSE(read.Load(reader).isError());
    EXPECT_EQ(read.GetType(), 7);

    CPasswordEntry textType;
    textType.SetText(EntryTag::TYPE, "50");
    EXPECT_EQ(textType.GetType(), 0) << "a type that is not a byte counts as 0";

    EXPECT_EQ(entry("x", EntryType::BANK_ACCOUNT).GetTypeName(), "Bank account");
    EXPECT_EQ(entry("x", EntryType::AOL_ACCOUNT).GetIconId(), 1206u);
    // From here on texts are German, and the name of the unknown type is translated as well.
    GermanTexts german;
    EXPECT_EQ(entry("x", EntryType::PKEX_KEY_PAIR).GetTypeName(), "PKEx-Schlüsselpaar");
    EXPECT_EQ(odd.GetTypeName(), "Unbekannter Passworttyp");
}

TEST(CPasswordEntry, ExpiryAndDaysLeftTexts)
{
    // "Today" is 1 March 2024 at 10:30. Days are counted by calendar date, not by 24-hour periods.
    // An expiry at 00:00:01 the same day is still TODAY although it lies before 10:30. 29 February
    // at 23:00 is EXPIRED although it is under twelve hours ago. 1 March 2025 is 365 days on
    // because the 2024 leap day falls before 1 March.
    const CValueDate today(2024, 3, 1, 10, 30, 0);
    struct Case
    {
        const char* name;
        CValueDate expiry;
        const char* expiryText;
        const char* daysLeft;
    };
    const Case cases[] = {
        {"today, later in the day", CValueDate(2024, 3, 1, 23, 59, 0), "03-01-2024", "TODAY"},
        {"today, earlier in the day", CValueDate(2024, 3, 1, 0, 0, 1), "03-01-2024", "TODAY"},
        {"yesterday", CValueDate(2024, 2, 29, 23, 0, 0), "02-29-2024", "EXPIRED"},
        {"tomorrow", CValueDate(2024, 3, 2), "03-02-2024", "1"},
        {"next year", CValueDate(2025, 3, 1), "03-01-2025", "365"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPasswordEntry dated;
        dated.SetExpiry(c.expiry);
        // The English expiry text is month-day-year.
        EXPECT_EQ(dated.GetColumnText(EntryColumn::EXPIRY, today), c.expiryText);
        EXPECT_EQ(dated.GetColumnText(EntryColumn::DAYS_LEFT, today), c.daysLeft);
    }

    CPasswordEntry never;
    // An entry with no expiry shows "ever" in the expiry column and nothing in the days-left
    // column.
    EXPECT_EQ(never.GetColumnText(EntryColumn::EXPIRY, today), "ever");
    EXPECT_EQ(never.GetColumnText(EntryColumn::DAYS_LEFT, today), "");

    GermanTexts german;
    CPasswordEntry dated;
    dated.SetExpiry(CValueDate(2024, 3, 1));
    // German dates are written day.month.year, so 1 March 2024 becomes 01.03.2024.
    EXPECT_EQ(dated.GetExpiryText(), "01.03.2024");
    EXPECT_EQ(dated.GetDaysLeftText(today), "HEUTE");
    dated.SetExpiry(CValueDate(2024, 2, 1));
    EXPECT_EQ(dated.GetDaysLeftText(today), "ABGELAUFEN");
    EXPECT_EQ(never.GetExpiryText(), "immer");
}

TEST(CPasswordEntry, ColumnTexts)
{
    CPasswordEntry account = entry("Mail", EntryType::POP3_ACCOUNT, "first\r\nsecond\rthird\nfourth");
    // Each CR and each LF becomes one space, so CR LF gives two spaces and a lone CR or LF gives
    // one.
    EXPECT_EQ(account.GetColumnText(EntryColumn::INFO), "first  second third fourth");
    EXPECT_EQ(account.GetColumnText(EntryColumn::TYPE), "POP3 Mail account");
    // Columns 2 and 0 produce no text through GetColumnText.
    EXPECT_EQ(account.GetColumnText(2), "");
    EXPECT_EQ(account.GetColumnText(0), "") << "the description is read directly";
}

TEST(CPasswordEntry, CompareEntriesOrder)
{
    // Equal descriptions ignoring case: the higher type code first.
    EXPECT_GT(CPasswordEntry::CompareEntries(entry("abc", 0), entry("ABC", 50)), 0);
    // Both argument orders are checked so that the comparison is seen to be antisymmetric.
    EXPECT_LT(CPasswordEntry::CompareEntries(entry("ABC", 50), entry("abc", 0)), 0);

    struct Case
    {
        CPasswordEntry first; // sorts first
        CPasswordEntry second;
    };
    // Case 0 and case 1 compare names ignoring case. Case 2 has equal names and types, so the info
    // text decides. The last case shows that a shorter prefix sorts first.
    const Case cases[] = {
        {entry("apple", 0), entry("Banana", 0)},
        {entry("Apple", 0), entry("banana", 0)},
        {entry("same", 50, "Alpha"), entry("SAME", 50, "beta")},
        {entry("\xC4pfel", 0), entry("\xC3\xA4pfel", 0)}, // Windows-1252 and UTF-8 "Äpfel"/"äpfel": equal names
        {entry("\xC3\xA4pfel", 0), entry("Zebra", 0)},
        {entry("ab", 0), entry("abc", 0)},
    };
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(index);
        int forward = CPasswordEntry::CompareEntries(cases[index].first, cases[index].second);
        int backward = CPasswordEntry::CompareEntries(cases[index].second, cases[index].first);
        // Case 3 holds the same word in two encodings, which count as equal names. Only a
        // consistent sign between the two directions is required, whichever entry wins the tie.
        if (index == 3) {
            EXPECT_EQ((forward > 0) - (forward < 0), -((backward > 0) - (backward < 0))) << "consistent tie-break";
            continue;
        }
        EXPECT_LT(forward, 0);
        EXPECT_GT(backward, 0);
    }
    EXPECT_EQ(CPasswordEntry::CompareEntries(entry("same", 0, "x"), entry("same", 0, "x")), 0);
    EXPECT_LT(CompareTextsIgnoringCase("\xC4pfel", "\xC3\xA4pfelx"), 0);
    // The one-byte and two-byte forms of the letter compare equal, so the comparison goes on to
    // the rest: "pfel" against "pfelx" puts the shorter text first.
    EXPECT_EQ(CompareTextsIgnoringCase("\xC4PFEL", "\xC3\xA4pfel"), 0);
}

TEST(CPasswordEntry, KeyLinkAndFingerprintFollowTheFile)
{
    TempFolder folder;
    std::string path = folder.file("linked.vef");
    writeFile(path, "content");

    CPasswordEntry link;
    // CreateKeyLink takes the last path component as the description and stores the file's
    // fingerprint, computed the same way as ComputeFingerprint.
    link.CreateKeyLink(path, "info", "secret", 128);
    EXPECT_EQ(link.GetType(), EntryType::KEYLINK);
    EXPECT_EQ(link.GetDescription(), "linked.vef");
    EXPECT_EQ(link.GetText(EntryTag::PATH), path);
    EXPECT_EQ(link.GetByte(EntryTag::BIT_LEVEL), 128);
    EXPECT_EQ(link.GetText(EntryTag::PASSWORD), "secret");
    auto digest = ComputeFingerprint(path);
    ASSERT_TRUE(digest);
    EXPECT_EQ(link.Get(EntryTag::FINGERPRINT).Bytes(), std::vector<uint8_t>(digest->begin(), digest->end()));
    EXPECT_TRUE(link.CheckFingerprint());

    writeFile(path, "changed");
    EXPECT_FALSE(link.CheckFingerprint());
    // Changing the content makes the stored fingerprint stale until UpdateFingerprint recomputes
    // it.
    EXPECT_TRUE(link.UpdateFingerprint());
    EXPECT_TRUE(link.CheckFingerprint());

    ::unlink(path.c_str());
    std::vector<uint8_t> kept = link.Get(EntryTag::FINGERPRINT).Bytes();
    EXPECT_FALSE(link.UpdateFingerprint());
    EXPECT_EQ(link.Get(EntryTag::FINGERPRINT).Bytes(), kept) << "a failed computation changes nothing";
    // CheckFingerprint is false for a file that no longer exists.
    EXPECT_FALSE(link.CheckFingerprint());

    CPasswordEntry none;
    none.SetText(EntryTag::PATH, "/nowhere/at/all");
    EXPECT_TRUE(none.CheckFingerprint()) << "no stored fingerprint, whatever the path";

    CPasswordEntry shortHash;
    shortHash.SetText(EntryTag::PATH, folder.path());
    shortHash.Set(EntryTag::FINGERPRINT, CTypedValue::Block(3));
    // A stored fingerprint of only 3 bytes never matches, even though the path exists.
    EXPECT_FALSE(shortHash.CheckFingerprint());

    ASSERT_EQ(::mkdir(folder.file("sub").c_str(), 0700), 0);
    CPasswordEntry folderLink;
    // The trailing slash is ignored when the description is taken, giving "sub", and a folder gets
    // a fingerprint too.
    folderLink.CreateKeyLink(folder.file("sub") + "/", "", "", 0);
    EXPECT_EQ(folderLink.GetDescription(), "sub");
    EXPECT_TRUE(folderLink.Has(EntryTag::FINGERPRINT));

    Sha1Digest given{};
    given.fill(0x5A);
    CPasswordEntry print;
    // CreateFingerprint stores the given 20-byte digest as it is, without reading the path.
    print.CreateFingerprint("name", "Created on", "/some/path", given);
    EXPECT_EQ(print.GetType(), EntryType::FINGERPRINT);
    EXPECT_EQ(print.Get(EntryTag::FINGERPRINT).Bytes(), std::vector<uint8_t>(20, 0x5A));
    EXPECT_FALSE(print.CheckFingerprint()) << "the path is gone";
}

TEST(CPasswordEntry, KeyPairsAreAlways256Bytes)
{
    CPasswordEntry pair;
    // Both keys come out as exactly 256 bytes. The 10-byte public key gets 246 zero bytes
    // appended, and the 300-byte private key loses its last 44 bytes.
    pair.CreatePKExKeyPair("pair", "info", std::vector<uint8_t>(10, 1), std::vector<uint8_t>(300, 2));
    EXPECT_EQ(pair.GetType(), EntryType::PKEX_KEY_PAIR);
    std::vector<uint8_t> publicKey(256, 0);
    std::fill(publicKey.begin(), publicKey.begin() + 10, 1);
    EXPECT_EQ(pair.Get(EntryTag::PUBLIC_KEY).Bytes(), publicKey);
    EXPECT_EQ(pair.Get(EntryTag::PRIVATE_KEY).Bytes(), std::vector<uint8_t>(256, 2));
}

TEST(EntryLabels, BothLanguagesAndUnknownIds)
{
    // Labels are looked up by numeric id and language. An unknown id, such as 9999, or 202 in
    // German, gives an empty text.
    EXPECT_EQ(GetEntryLabel(1204, Language::English), "Good through:");
    EXPECT_EQ(GetEntryLabel(1204, Language::German), "Gültig bis:");
    EXPECT_EQ(GetEntryLabel(1102, Language::German), "Details") << "no German text of its own";
    EXPECT_EQ(GetEntryLabel(1391, Language::German), "Anschlußkennung:");
    EXPECT_EQ(GetEntryLabel(9999, Language::English), "");
    EXPECT_EQ(GetEntryLabel(202, Language::German), "");
    // The one-argument form is used here, and every entry type in the table must have a non-empty
    // name label.
    for (size_t index = 0; index < EntryTypeCount(); ++index)
        EXPECT_FALSE(GetEntryLabel(EntryTypes()[index].nameLabel).empty()) << int(EntryTypes()[index].code);
}
