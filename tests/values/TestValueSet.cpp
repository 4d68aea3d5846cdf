/*
 * Tests CValueSet, an array of tagged elements. It covers lookup and replacement by tag, typed
 * getters with defaults, editing by index, attached views, sorting, and binding elements to
 * profile entries. Tags lists the element tags in index order and serves as the probe for most
 * ordering checks. The sort tests cover the default tag, type and payload order, and where the
 * unstable quicksort puts equal keys. They also count comparisons on adversarial patterns and try
 * routines that contradict themselves and a replaceable sort routine. The ProfileBinding fixture
 * gives each profile test five typed defaults and a FakeProfileStore whose entries show what was
 * read or written.
 */
#include "values/CValueSet.h"

#include "ArchiveHelpers.h"
#include "FakeProfileStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace devadire;
using namespace devadire::test;

namespace {

// Reading tags in index order means that one vector comparison checks both which elements exist
// and their order.
std::vector<ValueTag> Tags(const CValueSet& set)
{
    std::vector<ValueTag> tags;
    for (size_t index = 0; index < set.Count(); ++index)
        tags.push_back(set.At(index).Tag());
    return tags;
}

} // namespace

TEST(ValueSet, SetReplacesOrAppends)
{
    CValueSet set;
    set.SetLong(5, 1);
    set.SetLong(5, 2); // replaces
    EXPECT_EQ(set.Count(), 1u);
    EXPECT_EQ(set.GetLong(5), 2);

    // Append keeps a second tag-5 element, and since lookup by tag takes the first, a long,
    // GetText falls back to its default.
    set.SetText(5, "second", SetMode::Append);
    EXPECT_EQ(set.Count(), 2u);
    EXPECT_EQ(set.Get(5).Type(), ValueType::Long); // the first one counts
    EXPECT_EQ(set.GetText(5, "none"), "none");

    // The stored copy carries the set's tag, not the value's own.
    CTypedValue value = CTypedValue::Byte(3);
    value.SetTag(99);
    set.Set(6, value);
    EXPECT_EQ(set.Get(6).Tag(), 6);
    // The copy was stored under tag 6, so no element answers to the value's own tag 99.
    EXPECT_FALSE(set.Has(99));

    // Setting an element from one of the set's own elements.
    set.Set(7, set.At(0));
    // At(0) is the tag-5 long 2, so the new tag-7 element reads 2.
    EXPECT_EQ(set.GetLong(7), 2);
}

TEST(ValueSet, GettersNeedTheExactType)
{
    CValueSet set;
    set.SetByte(1, 7);
    set.SetShort(2, 600);
    set.SetLong(3, -4);
    set.SetDword(4, 0xFFFFFFFFu);
    set.SetDouble(5, 2.5);
    set.SetText(6, "text");
    set.Set(7, CTypedValue::StringObject("string object"));
    set.SetDate(8, CValueDate(2001, 2, 3, 4, 5, 6));
    set.SetVector(9, CVector3(1, 2, 3));

    EXPECT_EQ(set.GetByte(1), 7);
    EXPECT_EQ(set.GetShort(2), 600);
    EXPECT_EQ(set.GetLong(3), -4);
    EXPECT_EQ(set.GetDword(4), 0xFFFFFFFFu);
    EXPECT_EQ(set.GetDouble(5), 2.5);
    EXPECT_EQ(set.GetText(6), "text");
    // The text getter accepts a String object element as well as a Text one.
    EXPECT_EQ(set.GetText(7), "string object");
    EXPECT_EQ(set.GetDate(8, CValueDate(1, 1, 1)), CValueDate(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(set.GetVector(9), CVector3(1, 2, 3));

    // Neighbouring types do not pass.
    EXPECT_EQ(set.GetLong(1, 55), 55); // byte
    EXPECT_EQ(set.GetByte(3, 55), 55); // long
    EXPECT_EQ(set.GetLong(4, 55), 55); // dword
    EXPECT_EQ(set.GetDword(3, 55), 55u); // long
    EXPECT_EQ(set.GetShort(1, 55), 55);
    EXPECT_EQ(set.GetDouble(3, 0.5), 0.5);
    EXPECT_EQ(set.GetText(3, "default"), "default");
    EXPECT_EQ(set.GetDate(6, CValueDate(1, 1, 1)), CValueDate(1, 1, 1));
    EXPECT_EQ(set.GetVector(8, CVector3(7, 7, 7)), CVector3(7, 7, 7));

    // A missing tag: an empty value that carries the tag.
    const CTypedValue missing = set.Get(1234);
    EXPECT_EQ(missing.Type(), ValueType::Empty);
    EXPECT_EQ(missing.Tag(), 1234);
    EXPECT_EQ(set.GetLong(1234, -1), -1);
}

TEST(ValueSet, ElementOperations)
{
    CValueSet set;
    for (ValueTag tag : {1, 2, 3, 4, 5})
        set.SetLong(tag, tag);
    // Remove reports whether an element with the tag existed; the second call finds none.
    EXPECT_TRUE(set.Remove(3));
    EXPECT_FALSE(set.Remove(3));
    EXPECT_EQ(Tags(set), (std::vector<ValueTag>{1, 2, 4, 5}));

    // RemoveAt takes a start index and a count: starting at index 1, the elements tagged 2 and 4
    // go, leaving 1 and 5.
    set.RemoveAt(1, 2);
    EXPECT_EQ(Tags(set), (std::vector<ValueTag>{1, 5}));
    set.RemoveAt(1, 100); // clipped at the end
    set.RemoveAt(7, 1); // past the end: nothing
    EXPECT_EQ(Tags(set), (std::vector<ValueTag>{1}));

    // InsertAt puts the element before the index, and index 2 equal to Count appends. Byte()
    // carries tag 0, and Append copies At(1), the tag-1 element, giving 0, 1, 0, 1.
    set.InsertAt(0, CTypedValue::Byte(0));
    set.InsertAt(2, CTypedValue::Byte(0));
    set.Append(set.At(1));
    EXPECT_EQ(Tags(set), (std::vector<ValueTag>{0, 1, 0, 1}));

    CValueSet source;
    source.SetText(8, "copied");
    // CopyElement copies an element by tag from another set. When the source lacks the tag, it
    // returns false and adds nothing.
    EXPECT_TRUE(set.CopyElement(source, 8));
    EXPECT_FALSE(set.CopyElement(source, 9));
    EXPECT_EQ(set.GetText(8), "copied");
    EXPECT_FALSE(set.Has(9));
}

TEST(ValueSet, ViewsShareTheArray)
{
    CValueSet owner;
    owner.Set(100, CTypedValue::Array());
    {
        // ViewOf attaches to the array held in one of owner's elements, so writes through the view
        // land in owner's storage.
        CValueSet view = CValueSet::ViewOf(*owner.Find(100));
        EXPECT_TRUE(view.IsAttached());
        view.SetLong(1, 11);
        EXPECT_EQ(owner.GetSet(100).GetLong(1), 11);

        CValueSet copy = view; // copies own their elements
        EXPECT_FALSE(copy.IsAttached());
        copy.SetLong(2, 22);
        EXPECT_FALSE(owner.GetSet(100).Has(2));

        view.Detach(); // forgets, does not free
        // Once detached, the view fails Validate and reads as empty, while owner keeps the value
        // written earlier.
        EXPECT_FALSE(view.Validate());
        EXPECT_EQ(view.Count(), 0u);
    }
    EXPECT_EQ(owner.GetSet(100).GetLong(1), 11);
}

TEST(ValueSet, NonArraySetsAreHarmless)
{
    // A set that read a text record reads as empty and becomes an array on the first change.
    CValueSet set;
    // A text record that loads with tag 4; Load keeps its type, so the set reads as having no
    // elements.
    const auto bytes = Hex("6E 00 04 00 02 00 00 00 01 41");
    CArchiveReader reader(bytes);
    ASSERT_FALSE(set.Load(reader).isError());
    EXPECT_EQ(set.Type(), ValueType::Text);
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_FALSE(set.Has(0));
    // The first write retypes the set to an array and keeps the loaded tag 4.
    set.SetByte(1, 1);
    EXPECT_EQ(set.Type(), ValueType::Array);
    EXPECT_EQ(set.Tag(), 4);
    EXPECT_EQ(set.GetByte(1), 1);
}

TEST(ValueSet, DefaultSortOrdersByTagTypeValue)
{
    CValueSet set;
    set.SetText(5, "b");
    set.SetLong(5, 2, SetMode::Append);
    set.SetByte(9, 1);
    set.SetText(5, "a", SetMode::Append);
    set.SetLong(1, 7);
    set.SetByte(5, 3, SetMode::Append);
    // The default order goes by tag, then type code, then payload, so the tag-5 kinds split by
    // type before the two texts compare by content.
    set.Sort();
    ASSERT_EQ(set.Count(), 6u);
    EXPECT_EQ(set.At(0).LongValue(), 7); // tag 1
    EXPECT_EQ(set.At(1).ByteValue(), 3); // tag 5: byte (10), long (40), texts (110)
    EXPECT_EQ(set.At(2).LongValue(), 2);
    EXPECT_EQ(set.At(3).TextValue(), "a");
    EXPECT_EQ(set.At(4).TextValue(), "b");
    EXPECT_EQ(set.At(5).Tag(), 9);
}

TEST(ValueSet, QuickSortOrderOfEqualKeys)
{
    // Elements compare by their long value only; the tags tell them apart. The quicksort is not
    // stable, and this is the order its partition gives: the first and last swap around the
    // middle pivot, and the two 2s stay as the last swap left them.
    CValueSet set;
    set.SetLong(0xA, 2, SetMode::Append);
    set.SetLong(0xB, 1, SetMode::Append);
    set.SetLong(0xC, 2, SetMode::Append);
    set.SetLong(0xD, 1, SetMode::Append);
    set.SetCompareRoutine([](const CTypedValue& a, const CTypedValue& b) {
        return a.LongValue() < b.LongValue() ? -1 : (a.LongValue() > b.LongValue() ? 1 : 0);
    });
    set.Sort();
    EXPECT_EQ(Tags(set), (std::vector<ValueTag>{0xD, 0xB, 0xC, 0xA}));

    // A range of two is swapped only if the second sorts first.
    CValueSet pair;
    pair.SetLong(2, 0);
    // Distinct tags each get their own element, so the set starts as tags 2, 1, and with equal
    // values the tag decides.
    pair.SetLong(1, 0);
    pair.Sort();
    EXPECT_EQ(Tags(pair), (std::vector<ValueTag>{1, 2}));
}

TEST(ValueSet, QuickSortLargeAndHostileInputs)
{
    // Besides the result, the number of comparisons: a middle pivot is quadratic on the organ
    // pipe, which a stored tree could be built to be.
    std::mt19937 random(7);
    // log2 of 20000 is about 14.3, which is where the factor 15 in the bound below comes from.
    const size_t count = 20000;
    std::vector<int32_t> ascending(count), descending(count), equal(count, 3), organ(count), shuffled(count);
    for (size_t index = 0; index < count; ++index) {
        ascending[index] = int32_t(index);
        descending[index] = int32_t(count - index);
        // Rises from 0 to 9999, then falls from 10000 to 1.
        organ[index] = int32_t(index < count / 2 ? index : count - index);
        // Keys below 1000 give many duplicates among the 20000 elements.
        shuffled[index] = int32_t(random() % 1000);
    }
    const std::pair<const char*, const std::vector<int32_t>&> patterns[] = {{"ascending", ascending},
                                                                            {"descending", descending},
                                                                            {"equal", equal},
                                                                            {"organ pipe", organ},
                                                                            {"shuffled", shuffled}};
    for (const auto& [name, keys] : patterns) {
        SCOPED_TRACE(name);
        CValueSet set;
        for (int32_t key : keys)
            set.SetLong(0, key, SetMode::Append);
        size_t comparisons = 0;
        // A counting wrapper around the default compare, so only the count differs from an
        // unwrapped sort.
        set.SetCompareRoutine([&comparisons](const CTypedValue& a, const CTypedValue& b) {
            ++comparisons;
            return CTypedValue::Compare(a, b);
        });
        set.Sort();
        std::vector<int32_t> sorted;
        for (size_t index = 0; index < set.Count(); ++index)
            sorted.push_back(set.At(index).LongValue());
        std::vector<int32_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected);
        EXPECT_LT(comparisons, 20 * count * 15); // n log n with room; quadratic would be 10^8
    }
}

TEST(ValueSet, QuickSortSurvivesInconsistentRoutines)
{
    // Routines that contradict themselves must neither run off the array nor lose elements.
    std::mt19937 random(11);
    const std::vector<std::pair<const char*, CTypedValue::CompareRoutine>> routines = {
        {"always before", [](const CTypedValue&, const CTypedValue&) { return -1; }},
        {"always after", [](const CTypedValue&, const CTypedValue&) { return 1; }},
        {"coin", [&random](const CTypedValue&, const CTypedValue&) { return int(random() % 3) - 1; }},
    };
    for (const auto& [name, routine] : routines) {
        SCOPED_TRACE(name);
        for (size_t count : {2u, 3u, 10u, 500u}) {
            CValueSet set;
            for (size_t index = 0; index < count; ++index)
                set.SetLong(ValueTag(index), 0, SetMode::Append);
            set.SetCompareRoutine(routine);
            set.Sort();
            std::vector<ValueTag> tags = Tags(set);
            // The tags 0 to count−1 are distinct, so sorting them back and matching each index
            // shows that no element was lost or duplicated.
            std::sort(tags.begin(), tags.end());
            for (size_t index = 0; index < count; ++index)
                EXPECT_EQ(tags[index], index);
        }
    }

    // Arrays of equal length compare by their first unequal element in both directions, so a set
    // of them sorts by content.
    CValueSet arrays;
    for (int32_t key : {3, 1, 2}) {
        CValueSet inner;
        inner.SetLong(0, key);
        // Appends three one-element arrays, all with tag 0, so only their contents can order them.
        arrays.Set(0, inner, SetMode::Append);
    }
    arrays.Sort();
    // GetSet(0) returns the first tag-0 element, which after sorting is the array holding 1.
    EXPECT_EQ(arrays.GetSet(0).GetLong(0), 1);
    EXPECT_EQ(CValueSet(arrays.At(2)).GetLong(0), 3);
}

TEST(ValueSet, CustomSortRoutine)
{
    CValueSet set;
    set.SetLong(1, 1);
    set.SetLong(2, 2);
    int calls = 0;
    // A sort routine receives the whole element vector and the compare in effect, and reorders in
    // place, here by reversing.
    set.SetSortRoutine([&calls](std::vector<CTypedValue>& elements, const CTypedValue::CompareRoutine& compare) {
        ++calls;
        EXPECT_LT(compare(elements[0], elements[1]), 0); // the default compare is passed
        std::reverse(elements.begin(), elements.end());
    });
    set.Sort();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Tags(set), (std::vector<ValueTag>{2, 1}));

    CValueSet single;
    single.SetSortRoutine([&calls](std::vector<CTypedValue>&, const CTypedValue::CompareRoutine&) { ++calls; });
    single.SetLong(1, 1);
    single.Sort(); // fewer than two elements: not sorted at all
    EXPECT_EQ(calls, 1);
}

// The five defaults are text 300, long 150, byte 110, string object 400 and double 500, and the
// double is the type with no profile kind.
class ProfileBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set.SetText(300, "C:\\default.vef");
        set.SetLong(150, 1);
        set.SetByte(110, 1);
        set.Set(400, CTypedValue::StringObject("object"));
        set.SetDouble(500, 1.0);
    }

    // Keyed by (section, key) pairs; failWrites makes its writes fail.
    FakeProfileStore store;
    CValueSet set;
    const std::string section = "Settings";
};

TEST_F(ProfileBinding, LoadKeepsDefaultsForMissingEntries)
{
    // Loading keys that the empty store lacks still succeeds and keeps each default's value and
    // type.
    for (ValueTag tag : {300, 150, 110, 400})
        EXPECT_TRUE(set.Profile(store, ProfileMode::Load, section, "entry" + std::to_string(tag), tag));
    EXPECT_EQ(set.GetText(300), "C:\\default.vef");
    EXPECT_EQ(set.GetLong(150), 1);
    EXPECT_EQ(set.GetByte(110), 1);
    EXPECT_EQ(set.Get(400).Type(), ValueType::String);
}

TEST_F(ProfileBinding, LoadTakesTheProfileValues)
{
    store.entries[{section, "Path"}] = std::string("/home/u/pw.vef\xE4");
    store.entries[{section, "View"}] = int32_t(-7);
    store.entries[{section, "Flag"}] = int32_t(0x1FE); // truncated to 8 bits
    store.entries[{section, "Object"}] = std::string("changed");
    EXPECT_TRUE(set.Profile(store, ProfileMode::Load, section, "Path", 300));
    EXPECT_TRUE(set.Profile(store, ProfileMode::Load, section, "View", 150));
    EXPECT_TRUE(set.Profile(store, ProfileMode::Load, section, "Flag", 110));
    EXPECT_TRUE(set.Profile(store, ProfileMode::Load, section, "Object", 400));
    EXPECT_EQ(set.GetText(300), "/home/u/pw.vef\xE4");
    EXPECT_EQ(set.GetLong(150), -7);
    EXPECT_EQ(set.GetByte(110), 0xFE);
    // A string object element stays a string object when its text comes from the profile.
    EXPECT_EQ(set.Get(400).Type(), ValueType::String);
    EXPECT_EQ(set.GetText(400), "changed");
    EXPECT_EQ(set.Count(), 5u); // replaced, not appended
}

TEST_F(ProfileBinding, StoreWritesByType)
{
    // Stores go by element type: the text goes as a string, and the long and the byte go as int32,
    // so byte 200 is written as 200.
    set.SetByte(110, 200);
    EXPECT_TRUE(set.Profile(store, ProfileMode::Store, section, "Path", 300));
    EXPECT_TRUE(set.Profile(store, ProfileMode::Store, section, "View", 150));
    EXPECT_TRUE(set.Profile(store, ProfileMode::Store, section, "Flag", 110));
    using Entry = FakeProfileStore::Entry;
    EXPECT_EQ(store.entries.at({section, "Path"}), Entry(std::string("C:\\default.vef")));
    EXPECT_EQ(store.entries.at({section, "View"}), Entry(int32_t(1)));
    EXPECT_EQ(store.entries.at({section, "Flag"}), Entry(int32_t(200)));
}

TEST_F(ProfileBinding, FailuresAreReported)
{
    // An absent tag fails in both modes, and Load does not create it.
    EXPECT_FALSE(set.Profile(store, ProfileMode::Store, section, "Missing", 999));
    EXPECT_FALSE(set.Profile(store, ProfileMode::Load, section, "Missing", 999));
    EXPECT_FALSE(set.Has(999));
    EXPECT_FALSE(set.Profile(store, ProfileMode::Store, section, "Double", 500)); // no profile kind
    // None of the failed stores left an entry behind.
    EXPECT_TRUE(store.entries.empty());

    // With failWrites set, even elements of storable types report failure.
    store.failWrites = true;
    EXPECT_FALSE(set.Profile(store, ProfileMode::Store, section, "Path", 300));
    EXPECT_FALSE(set.Profile(store, ProfileMode::Store, section, "View", 150));
}
