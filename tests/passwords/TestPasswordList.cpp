/*
 * Checks CPasswordList in several ways: its stored form and how WriteList hands it to a sink in
 * 100-byte chunks, adding, sorting and removing entries, ReadList's refusal of malformed input,
 * and CopySelectedEntries with its confirmation question. CollectingSink records both the bytes
 * and the size of each Write call, so a test can check the content and the chunking separately.
 * storedForm builds the expected stream by writing the leading Int32 1 and then the list, which is
 * the layout WriteList output is compared against.
 */
#include "passwords/CPasswordList.h"
#include "passwords/CopyEntries.h"

#include "platform/ScriptedUserInterface.h"
#include "values/CArchiveWriter.h"

#include <gtest/gtest.h>

using namespace devadire;

namespace {

// Keeps what it is given and how it was cut.
class CollectingSink final : public IPayloadSink
{
public:
    bool Write(const void* bytes, size_t count) override
    {
        chunks.push_back(count);
        data.insert(data.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
        return true;
    }
    std::vector<uint8_t> data;
    std::vector<size_t> chunks;
};

CPasswordEntry entry(const std::string& description, uint8_t type)
{
    CPasswordEntry result;
    result.SetType(type);
    result.SetText(EntryTag::DESCRIPTION, description);
    return result;
}

std::vector<uint8_t> storedForm(const CTypedValue& list)
{
    CArchiveWriter archive;
    archive.WriteInt32(1);
    list.Store(archive);
    return archive.Bytes();
}

} // namespace

TEST(CPasswordList, EmptyListStoredForm)
{
    CPasswordList list;
    list.SetModified(true);
    CollectingSink sink;
    ASSERT_TRUE(list.WriteList(sink));
    EXPECT_FALSE(list.IsModified()) << "saving clears the flag in memory too";

    const auto& bytes = sink.data;
    ASSERT_GE(bytes.size(), 16u);
    // The stream starts with the 4-byte little-endian value 1. The record header fields therefore
    // sit 4 bytes later than in a lone entry's archive: type at offset 4, count at offset 12.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 2) << "a type-2 record";
    EXPECT_EQ(bytes[12], 5) << "five elements";
    // StoredSize must predict exactly the number of bytes WriteList produces.
    EXPECT_EQ(bytes.size(), list.StoredSize());

    CArchiveReader reader(bytes);
    CPasswordList read;
    ASSERT_FALSE(read.ReadList(reader).isError());
    std::vector<ValueTag> tags;
    for (size_t index = 0; index < read.Count(); ++index)
        tags.push_back(read.At(index).Tag());
    // Even an empty list stores five tags; tag 1 holds "ID" and tag 100 is the array of entries.
    EXPECT_EQ(tags, (std::vector<ValueTag>{1, 10, 100, 50, 51}));
    EXPECT_EQ(read.GetText(1), "ID");
    EXPECT_EQ(read.Find(100)->Type(), ValueType::Array);
    EXPECT_EQ(read.GetCount(), 0u);
    // AtEnd confirms that ReadList consumed the whole stream.
    EXPECT_TRUE(reader.AtEnd());
}

TEST(CPasswordList, CopiesInChunksOfAHundredBytesAlsoForAnExactMultiple)
{
    for (size_t extra : {0, 1, 37}) {
        CPasswordList list;
        CPasswordEntry padded = entry("", 0);
        list.AddEntry(padded);
        size_t base = list.StoredSize();
        // The description is padded so the stored size is a whole number of hundreds plus extra.
        // Example: with base 250, wanted is 300 + 100 + extra, that is 400, 401 or 437 bytes, and
        // the last chunk is then 100, 1 or 37 bytes.
        size_t wanted = ((base + 99) / 100) * 100 + 100 + extra;
        CPasswordList sized;
        sized.AddEntry(entry(std::string(wanted - base, 'd'), 0));
        // This holds only if each description character adds exactly one stored byte, which the
        // chunk arithmetic relies on.
        ASSERT_EQ(sized.StoredSize(), wanted);

        CollectingSink sink;
        ASSERT_TRUE(sized.WriteList(sink));
        EXPECT_EQ(sink.data, storedForm(sized));
        for (size_t index = 0; index + 1 < sink.chunks.size(); ++index)
            EXPECT_EQ(sink.chunks[index], 100u);
        // An exact multiple ends with a full chunk, not with an empty write.
        EXPECT_EQ(sink.chunks.back(), extra == 0 ? 100u : extra);
    }
}

TEST(CPasswordList, EntriesAddSortAndCount)
{
    CPasswordList list;
    EXPECT_TRUE(list.AddEntry(entry("zeta", EntryType::KEYLINK)));
    EXPECT_TRUE(list.IsModified());
    list.AddEntry(entry("abc", EntryType::PASSWORD));
    list.AddEntry(entry("ABC", EntryType::USER_ACCOUNT));
    list.AddEntry(entry("beta", EntryType::KEYLINK));
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.CountOfType(EntryType::KEYLINK), 2u);

    list.Sort();
    std::vector<std::string> order;
    for (size_t index = 0; index < list.GetCount(); ++index)
        order.push_back(list.GetEntry(index).GetDescription());
    // The two spellings of "abc" tie on name ignoring case, so their type codes decide their
    // order.
    EXPECT_EQ(order, (std::vector<std::string>{"ABC", "abc", "beta", "zeta"}));

    EXPECT_TRUE(list.RemoveEntry(0));
    // After the removal three entries remain, so index 3 is out of range and is refused.
    EXPECT_FALSE(list.RemoveEntry(3));
    EXPECT_TRUE(list.ReplaceEntry(0, entry("renamed", 0)));
    EXPECT_EQ(list.GetEntry(0).GetDescription(), "renamed");
    EXPECT_EQ(list.GetEntry(99).GetDescription(), "") << "out of range gives a fresh entry";
}

TEST(CPasswordList, InvalidListsAreRefused)
{
    CPasswordList good;
    good.AddEntry(entry("kept", 0));

    CPasswordList notAnArray;
    notAnArray.AddEntry(entry("first", 0));
    // A text value appended among the entries makes the list invalid.
    notAnArray.Children().Append(CTypedValue::Text("not an entry"));
    CPasswordList childrenNotAnArray;
    childrenNotAnArray.SetText(CValueNode::TAG_CHILDREN, "text");
    CPasswordList noChildren;
    noChildren.Remove(CValueNode::TAG_CHILDREN);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"element of tag 100 not an array", storedForm(notAnArray)},
        {"tag 100 not an array", storedForm(childrenNotAnArray)},
        {"no tag 100", storedForm(noChildren)},
        {"wrong marker", storedForm(good)},
        {"truncated", storedForm(good)},
        {"root not an array", {}},
    };
    // The wrong-marker and truncated cases are made from a valid list by setting the leading
    // marker to 2 and by dropping the last three bytes.
    cases[3].bytes[0] = 2;
    cases[4].bytes.resize(cases[4].bytes.size() - 3);
    {
        // This stream has the right marker, but its root value is a text instead of an array.
        CArchiveWriter archive;
        archive.WriteInt32(1);
        CTypedValue::Text("a text").Store(archive);
        cases[5].bytes = archive.Bytes();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPasswordList read;
        // Each list starts with an entry so the test can see ReadList discard it on failure.
        read.AddEntry(entry("previous", 0));
        CArchiveReader reader(c.bytes);
        EXPECT_TRUE(read.ReadList(reader).isError());
        EXPECT_TRUE(read.IsValid()) << "a fresh list in place of the refused one";
        EXPECT_EQ(read.GetCount(), 0u) << "the previous list is not kept";
        EXPECT_TRUE(read.AddEntry(entry("x", 0)));
    }

    EXPECT_FALSE(notAnArray.IsValid());
    EXPECT_EQ(notAnArray.GetCount(), 0u);
    // A list made invalid in memory reports no entries and refuses additions.
    EXPECT_FALSE(notAnArray.AddEntry(entry("refused", 0)));
}

TEST(CopySelectedEntries, AsksThenAppends)
{
    CPasswordList local;
    local.AddEntry(entry("one", 0));
    local.AddEntry(entry("two", 50));
    CPasswordList card;
    platform::ScriptedUserInterface ui;

    // An empty selection only shows a message and copies nothing.
    EXPECT_EQ(CopySelectedEntries(ui, CopyDirection::ToCard, local, {}, card), 0u);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, "No password entries selected.");

    ui.queueAnswer(platform::ANSWER_NO);
    EXPECT_EQ(CopySelectedEntries(ui, CopyDirection::ToCard, local, {0, 1}, card), 0u);
    EXPECT_EQ(card.GetCount(), 0u);

    ui.queueAnswer(platform::ANSWER_YES);
    // Index 7 is out of range. The question counts both selected indices (2), but only the one
    // existing entry is copied.
    EXPECT_EQ(CopySelectedEntries(ui, CopyDirection::ToCard, local, {1, 7}, card), 1u);
    EXPECT_EQ(ui.messageBoxes().back().text, "Do you want to copy 2 password(s) to the SmartCard?");
    ASSERT_EQ(card.GetCount(), 1u);
    EXPECT_EQ(card.GetEntry(0).GetDescription(), "two");

    ui.queueAnswer(platform::ANSWER_YES);
    EXPECT_EQ(CopySelectedEntries(ui, CopyDirection::ToLocalFile, card, {0}, local), 1u);
    EXPECT_EQ(ui.messageBoxes().back().text, "Do you want to copy 1 password(s) to the local file?");
    // Copying back appends, so the local list grows from two to three entries.
    EXPECT_EQ(local.GetCount(), 3u);
}
