/*
 * Checks how CTypedValue orders values, how it retypes and copies them, and the CValueDate and
 * CVector3 types it carries. The helpers build the inputs. Sign folds Compare results to -1, 0 or
 * 1, so a case states only a direction. Tagged tags its own copy of a value. LongArray appends
 * longs under tag 0 into a CValueSet and returns the set as a CTypedValue. Each Compare row runs
 * with the arguments in both orders, so every row also checks that swapping them flips the result.
 */
#include "values/CTypedValue.h"
#include "values/CValueSet.h"

#include "ArchiveHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <locale>

using namespace devadire;
using namespace devadire::test;

namespace {

// Compare promises only a sign, not a magnitude, so results are folded before they are checked.
int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Works on its own by-value copy, so the temporaries built inline in the case table can be tagged
// and handed back.
CTypedValue Tagged(CTypedValue value, ValueTag tag)
{
    value.SetTag(tag);
    return value;
}

// Every element goes under tag 0 with SetMode::Append, so the elements pile up instead of
// replacing one another, and the list order becomes the array order.
CTypedValue LongArray(std::initializer_list<int32_t> values)
{
    CValueSet set;
    for (int32_t value : values)
        set.SetLong(0, value, SetMode::Append);
    return set;
}

} // namespace

TEST(TypedValue, CompareOrdersByTagTypeAndPayload)
{
    static const int first = 1;
    static const int second = 2;
    const uint8_t low[] = {0x01};
    const uint8_t high[] = {0x80};
    // One comparison row; name feeds SCOPED_TRACE so that a failing row can be told apart from the
    // others.
    struct Case
    {
        const char* name;
        CTypedValue a;
        CTypedValue b;
        int sign; // of Compare(a, b); Compare(b, a) must give the opposite
    };
    // The rows pin the precedence: tag, then type code, then payload. A block's size decides
    // before its bytes, and bytes compare unsigned. The longer array sorts first, and arrays of
    // equal length go by their first unequal pair. A dword compares as signed, and text is
    // case-sensitive and unsigned. String objects fold case, including the windows-1252 capitals.
    // Dates count down to the second, and any two vectors compare equal.
    const Case cases[] = {
        {"tag before payload", Tagged(CTypedValue::Long(9), 1), Tagged(CTypedValue::Long(1), 2), -1},
        {"type code before payload", CTypedValue::Byte(200), CTypedValue::Long(1), -1},
        {"long kept apart from dword", CTypedValue::Dword(0), CTypedValue::Long(5), 1},
        {"block: larger size later", CTypedValue::Block(3), CTypedValue::Block(2), 1},
        {"block: unsigned bytes", CTypedValue::Block(high, 1), CTypedValue::Block(low, 1), 1},
        {"block: equal", CTypedValue::Block(low, 1), CTypedValue::Block(low, 1), 0},
        {"array: the longer first", LongArray({1, 2, 3}), LongArray({9}), -1},
        {"array: first unequal pair", LongArray({1, 5, 0}), LongArray({1, 7, -9}), -1},
        {"array: equal", LongArray({4, 4}), LongArray({4, 4}), 0},
        {"byte", CTypedValue::Byte(200), CTypedValue::Byte(100), 1},
        {"short unsigned", CTypedValue::Short(1), CTypedValue::Short(65535), -1},
        {"long without overflow", CTypedValue::Long(INT_MAX), CTypedValue::Long(-1), 1},
        {"long extremes", CTypedValue::Long(INT_MIN), CTypedValue::Long(INT_MAX), -1},
        {"dword as signed", CTypedValue::Dword(0xFFFFFFFFu), CTypedValue::Dword(1), -1},
        {"dword without overflow", CTypedValue::Dword(0x7FFFFFFFu), CTypedValue::Dword(0x80000000u), 1},
        {"double", CTypedValue::Double(-0.5), CTypedValue::Double(0.25), -1},
        {"double equal", CTypedValue::Double(2.0), CTypedValue::Double(2.0), 0},
        {"reference same", CTypedValue::Reference(&first, 4), CTypedValue::Reference(&first, 4), 0},
        {"text", CTypedValue::Text("abc"), CTypedValue::Text("abd"), -1},
        {"text prefix first", CTypedValue::Text("ab"), CTypedValue::Text("abc"), -1},
        {"text case matters", CTypedValue::Text("B"), CTypedValue::Text("a"), -1},
        {"text unsigned", CTypedValue::Text("\xE9"), CTypedValue::Text("z"), 1},
        {"string ignores case", CTypedValue::StringObject("Hello"), CTypedValue::StringObject("hELLO"), 0},
        {"string folded order", CTypedValue::StringObject("B"), CTypedValue::StringObject("a"), 1},
        {"string windows-1252 capitals", CTypedValue::StringObject("\xC4\x8A"), CTypedValue::StringObject("\xE4\x9A"),
         0}, // ÄŠ and äš
        {"date by year", CTypedValue::Date(CValueDate(1999, 12, 31, 23, 59, 59)),
         CTypedValue::Date(CValueDate(2000, 1, 1)), -1},
        {"date by second", CTypedValue::Date(CValueDate(2000, 5, 3, 9, 7, 6)),
         CTypedValue::Date(CValueDate(2000, 5, 3, 9, 7, 5)), 1},
        {"vectors always equal", CTypedValue::Vector(CVector3(1, 2, 3)), CTypedValue::Vector(CVector3(4, 5, 6)), 0},
        {"empty", CTypedValue(), CTypedValue(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sign(CTypedValue::Compare(c.a, c.b)), c.sign);
        // The reversed call must give the opposite sign; for equal rows -0 is 0, so both calls
        // must give zero.
        EXPECT_EQ(Sign(CTypedValue::Compare(c.b, c.a)), -c.sign);
    }

    // Two different references are unequal, in one consistent direction.
    const auto a = CTypedValue::Reference(&first, 4);
    // The relative order of two distinct objects' addresses is unspecified in C++, so only
    // inequality and antisymmetry are checked, not a direction.
    const auto b = CTypedValue::Reference(&second, 4);
    EXPECT_NE(CTypedValue::Compare(a, b), 0);
    EXPECT_EQ(Sign(CTypedValue::Compare(a, b)), -Sign(CTypedValue::Compare(b, a)));
}

TEST(TypedValue, ArrayComparisonUsesTheSetsRoutine)
{
    CValueSet a;
    a.SetLong(0, 1);
    CValueSet b;
    b.SetLong(0, 2);
    EXPECT_LT(CTypedValue::Compare(a, b), 0);
    // A compare routine on the left-hand set replaces the default element order; this one swaps
    // its arguments, so 1 against 2 now comes out greater.
    a.SetCompareRoutine([](const CTypedValue& x, const CTypedValue& y) { return CTypedValue::Compare(y, x); });
    EXPECT_GT(CTypedValue::Compare(a, b), 0);
}

TEST(TypedValue, ClearAndRetypeKeepTheTag)
{
    CTypedValue value = Tagged(CTypedValue::Text("secret"), 77);
    // Clear empties the type and payload, but tag 77 stays.
    value.Clear();
    EXPECT_EQ(value.Type(), ValueType::Empty);
    EXPECT_EQ(value.Tag(), 77);
    EXPECT_EQ(value.Size(), 0);

    value = Tagged(CTypedValue::Block(16), 5);
    EXPECT_EQ(value.Size(), 16);
    // Retyping resets the payload to the new type's default: the 16-byte block gives way to a zero
    // vector of size 0, and tag 5 is kept.
    value.SetType(ValueType::Vector);
    EXPECT_EQ(value.Tag(), 5);
    EXPECT_EQ(value.Size(), 0);
    EXPECT_EQ(value.VectorValue(), CVector3());

    value.SetType(ValueType::String);
    EXPECT_EQ(value.Type(), ValueType::String);
    EXPECT_EQ(value.TextValue(), "");

    // Date differences are counted in days, so the two checks below bound the new date to within
    // one day after this moment.
    const CValueDate before = CValueDate::Now();
    value.SetType(ValueType::Date);
    EXPECT_TRUE(value.DateValue().IsValid());
    EXPECT_GE(value.DateValue() - before, 0.0); // a new date holds the current time
    EXPECT_LT(value.DateValue() - before, 1.0);

    value.SetType(ValueType::Array);
    EXPECT_TRUE(value.Validate());
    EXPECT_EQ(CValueSet(value).Count(), 0u);

    // Setting a long on a value of another type retypes it and keeps tag 5.
    value.SetLongValue(3);
    EXPECT_EQ(value.Tag(), 5);
    EXPECT_EQ(value.LongValue(), 3);
    EXPECT_EQ(value.ByteValue(), 0); // wrong type: the neutral value
}

TEST(TypedValue, CopiesAreDeep)
{
    CValueSet inner;
    inner.SetText(1, "inner");
    CValueSet outer;
    outer.Set(2, inner);
    // A routine that calls every pair equal; it is used below to show that the routine is copied
    // along with the set.
    outer.SetCompareRoutine([](const CTypedValue&, const CTypedValue&) { return 0; });

    CValueSet copy = outer;
    // ViewOf edits the copy's nested set in place, and the original must still read "inner", so
    // the copy duplicated the nested array instead of sharing it.
    CValueSet::ViewOf(*copy.Find(2)).SetText(1, "changed");
    EXPECT_EQ(outer.GetSet(2).GetText(1), "inner");
    EXPECT_EQ(copy.GetSet(2).GetText(1), "changed");

    // The compare routine travels with the copy: with it, differing arrays compare equal.
    CValueSet other;
    other.SetLong(9, 9);
    EXPECT_EQ(CTypedValue::Compare(copy, other), 0);

    // Moving out leaves the source with the Empty type, checked below.
    CTypedValue moved = std::move(copy);
    EXPECT_EQ(CValueSet(moved).GetSet(2).GetText(1), "changed");
    EXPECT_EQ(copy.Type(), ValueType::Empty);

    CTypedValue swapped = CTypedValue::Long(1);
    // Swap exchanges both type and payload, in both directions.
    swapped.Swap(moved);
    EXPECT_EQ(swapped.Type(), ValueType::Array);
    EXPECT_EQ(moved.LongValue(), 1);
}

TEST(TypedValue, ReferenceSurvivesAssignmentButNotTheArchive)
{
    static const char data[] = "abc";
    CTypedValue reference = CTypedValue::Reference(data, 3);
    CTypedValue copy;
    // Assignment keeps the same pointer and size, yet the stored record carries none of the three
    // referenced bytes.
    copy = reference;
    EXPECT_EQ(copy.ReferenceValue(), data);
    EXPECT_EQ(copy.Size(), 3);
    EXPECT_EQ(StoreBytes(copy), Hex("64 00 00 00 00 00 00 00"));
}

TEST(TypedValue, Construction)
{
    // A negative size gives an empty value instead of a block.
    EXPECT_EQ(CTypedValue::Block(-1).Type(), ValueType::Empty);
    EXPECT_EQ(CTypedValue::Block(4).Bytes(), std::vector<uint8_t>(4, 0));
    // The low word comes first and the high word second: high 0x3FF80000 with low 0 is the IEEE
    // 754 bit pattern of 1.5.
    EXPECT_EQ(CTypedValue::DoubleFromHalves(0, 0x3FF80000).DoubleValue(), 1.5);
    // Text keeps embedded NUL characters, so the three-character string keeps size 3.
    EXPECT_EQ(CTypedValue::Text(std::string("a\0b", 3)).TextValue().size(), 3u);
    EXPECT_TRUE(CTypedValue::Long(1).Validate());
}

TEST(ValueDate, Arithmetic)
{
    CValueDate date(2000, 5, 3, 9, 7, 5);
    EXPECT_TRUE(date.IsValid());
    EXPECT_EQ(date.DayOfWeek(), 4); // a Wednesday
    // The numbering runs from Sunday = 1 to Saturday = 7: Wednesday gives 4, Thursday 1970-01-01
    // gives 5, and Sunday 1899-12-31 gives 1.
    EXPECT_EQ(CValueDate(1970, 1, 1).DayOfWeek(), 5);
    EXPECT_EQ(CValueDate(1899, 12, 31).DayOfWeek(), 1);

    CValueDate midnight = date;
    // ReduceToDate drops the time of day; the difference below is 9 h 7 min 5 s = 32825 s, divided
    // by 86400 s per day.
    midnight.ReduceToDate();
    EXPECT_EQ(midnight, CValueDate(2000, 5, 3));
    EXPECT_DOUBLE_EQ(date - midnight, (9 * 3600 + 7 * 60 + 5) / 86400.0);
    EXPECT_DOUBLE_EQ(CValueDate(2000, 3, 1) - CValueDate(2000, 2, 28), 2.0); // leap year
    // 1900 is divisible by 100 but not by 400, so it is not a leap year and only one day separates
    // these dates.
    EXPECT_DOUBLE_EQ(CValueDate(1900, 3, 1) - CValueDate(1900, 2, 28), 1.0);
    // Subtraction is signed: an earlier left operand gives a negative count of days.
    EXPECT_DOUBLE_EQ(CValueDate(1999, 1, 1) - CValueDate(2000, 1, 1), -365.0);

    // Each of these dates has one field out of range: 29 February in a non-leap year, month 13,
    // day 0, hour 24 and minute 60.
    for (const auto& invalid : {CValueDate(2001, 2, 29), CValueDate(2000, 13, 1), CValueDate(2000, 1, 0),
                                CValueDate(2000, 1, 1, 24, 0, 0), CValueDate(2000, 1, 1, 0, 60, 0)}) {
        EXPECT_FALSE(invalid.IsValid());
        (void)invalid.DayOfWeek(); // still defined
    }
    EXPECT_TRUE(CValueDate(2000, 2, 29).IsValid());
    // Extreme fields from an archive do not overflow the arithmetic.
    const double span = CValueDate(INT32_MAX, 255, 255, 255, 255, 255) - CValueDate(INT32_MIN, 0, 0);
    EXPECT_TRUE(std::isfinite(span));
}

namespace {

// A numpunct facet whose decimal point is a comma; it is installed as the global locale below to
// show that Format does not follow it.
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

} // namespace

TEST(Vector3, Operations)
{
    const CVector3 a(1, 2, 3);
    const CVector3 b(4, 5, 6);
    EXPECT_EQ(a + b, CVector3(5, 7, 9));
    EXPECT_EQ(b - a, CVector3(3, 3, 3));
    EXPECT_EQ(a * 2, CVector3(2, 4, 6));
    EXPECT_EQ(CVector3(2, 4, 6) / 2, a);
    // (2·6−3·5, 3·4−1·6, 1·5−2·4) = (−3, 6, −3), and the dot product is 4 + 10 + 18 = 32.
    EXPECT_EQ(a.Cross(b), CVector3(-3, 6, -3));
    EXPECT_DOUBLE_EQ(a.Dot(b), 32);
    EXPECT_DOUBLE_EQ(CVector3(3, 4, 0).Length(), 5);

    CVector3 unit(0, 3, 4);
    // (0, 3, 4) has length 5, so the unit vector is (0, 0.6, 0.8).
    unit.Normalize();
    EXPECT_DOUBLE_EQ(unit.Length(), 1);
    EXPECT_DOUBLE_EQ(unit.Y(), 0.6);
    CVector3 zero;
    zero.Normalize();
    EXPECT_EQ(zero, CVector3()); // no NaN

    // The text goes into files: '.' even when the program's locale writes ','.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Six decimals with rounding, so 0.1234567 becomes 0.123457, and the components are separated
    // by single spaces.
    EXPECT_EQ(CVector3(1.5, -2, 0.1234567).Format(), "1.500000 -2.000000 0.123457");
    // Because EXPECT rather than ASSERT is used above, this restore runs even after a failure, and
    // later tests keep the previous global locale.
    std::locale::global(previous);
}
