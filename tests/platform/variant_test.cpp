/*
 * Checks the variant type through its conversions, comparisons, three-valued logic and arithmetic.
 * Text conversion must ignore the process locale. Comparison picks numeric, text or date rules
 * from the kinds of both operands, and has no order when either side is Empty or Null. Logic and
 * arithmetic treat Empty like Null, and integer results move to unsigned 64-bit and then to double
 * as they outgrow each range.
 */
#include "platform/variant.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr std::uint64_t kUInt64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// Labels a value for failure messages by its type number and text, handling arrays first because
// AsString throws on them.
std::string Describe(const TVariant& v) {
  if (v.IsEmpty()) return "Empty";
  if (v.IsNull()) return "Null";
  if (v.IsArray()) return "Array";
  return std::to_string(static_cast<int>(v.Type())) + ":" + v.AsString();
}

TEST(Variant, ReadsAndWritesTextWithoutTheLocale) {
  // A decimal comma locale must not change anything; skipped silently when not installed.
  std::setlocale(LC_ALL, "pt_BR.UTF-8");
  // Dates print the day alone when there is no time, seconds otherwise, and milliseconds only when
  // nonzero. For example, 1.5/86400 of a day is 1.5 s, which prints as 00:00:01.500.
  const struct {
    TVariant value;
    const char* text;
  } printed[] = {
      {TVariant(), ""},
      {TVariant::Null(), ""},
      {true, "True"},
      {-12, "-12"},
      {kUInt64Max, "18446744073709551615"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {TVariant::FromDateTime(45000.0), "2023-03-15"},
      {TVariant::FromDateTime(45000.5), "2023-03-15 12:00:00"},
      {TVariant::FromDateTime(45000.0 + 1.5 / 86400), "2023-03-15 00:00:01.500"},
  };
  for (const auto& c : printed) EXPECT_EQ(c.value.AsString(), c.text);

  EXPECT_EQ(TVariant(" -3.25 ").AsDouble(), -3.25);
  // Integer reads accept exponent and sign forms, and round fractions as the next lines show.
  EXPECT_EQ(TVariant("1e3").AsInt64(), 1000);
  EXPECT_EQ(TVariant("+42").AsInt64(), 42);
  EXPECT_EQ(TVariant("2.5").AsInt64(), 2);  // half to even
  EXPECT_EQ(TVariant("3.5").AsInt64(), 4);
  EXPECT_EQ(TVariant("18446744073709551615").AsUInt64(), kUInt64Max);
  EXPECT_TRUE(TVariant("TRUE").AsBoolean());
  EXPECT_FALSE(TVariant("0").AsBoolean());
  EXPECT_EQ(TVariant("2023-03-15 12:00").AsDateTime(), 45000.5);
  EXPECT_EQ(TVariant("06:00").AsDateTime(), 0.25);
  // Decimal commas, hexadecimal, nan, inf and inner blanks all fail, though surrounding blanks
  // were accepted above.
  for (const char* bad : {"", "abc", "1,5", "--1", "nan", "inf", "0x10", "1 2"}) {
    EXPECT_THROW(TVariant(bad).AsDouble(), EVariantError) << bad;
  }
  EXPECT_THROW(TVariant("2023-02-30").AsDateTime(), EVariantError);
  EXPECT_THROW(TVariant::Null().AsInt64(), EVariantError);
  EXPECT_THROW(TVariant(kUInt64Max).AsInt64(), EVariantError);
  EXPECT_THROW(TVariant::FromArray({}).AsString(), EVariantError);
  // Restores the C locale so later tests start from it.
  std::setlocale(LC_ALL, "C");
}

TEST(Variant, ComparesByTheKindsOfBothSides) {
  const struct {
    TVariant left, right;
    // The expected order is -1, 0 or 1, with no value when the pair has no order.
    std::optional<int> order;
  } cases[] = {
      {1, 1.0, 0},
      {-1, kUInt64Max, -1},
      {kInt64Max, static_cast<double>(kInt64Max), -1},  // the double is 2^63, exactly
      {kUInt64Max, 1.5, 1},
      {"10", 9, 1},  // as numbers, not as text
      {"10", "9", -1},
      {"\xE9", "z", 1},  // bytes are unsigned
      {"abc", "abc", 0},
      {false, true, -1},
      {true, "true", 0},
      {TVariant::FromDateTime(45000.5), "2023-03-15 12:00:00", 0},
      {TVariant::FromDateTime(45000.5), 45001, -1},
      {TVariant(), 1, std::nullopt},
      {TVariant::Null(), TVariant::Null(), std::nullopt},
  };
  // kInt64Max against the double 2^63 must give -1. Converting the integer to double would round
  // it up to 2^63 and give 0, so mixed comparison keeps the integer exact. Likewise -1 must stay
  // below the unsigned maximum instead of wrapping.
  for (const auto& c : cases) {
    EXPECT_EQ(VarCompare(c.left, c.right), c.order) << Describe(c.left) << " vs " << Describe(c.right);
  }
  // Text that does not read as a number cannot be compared with one.
  EXPECT_THROW(VarCompare("abc", 1), EVariantError);
  EXPECT_THROW(VarCompare(TVariant::FromArray({1}), 1), EVariantError);
  // An Empty operand makes the relation Null rather than false.
  EXPECT_TRUE(VarRelate(TVarRelation::Equal, TVariant(), 5).IsNull());
  EXPECT_TRUE(VarRelate(TVarRelation::LessOrEqual, 2, 2).AsBoolean());
}

TEST(Variant, LogicTreatsBlanksAsUnknown) {
  const TVariant t = true, f = false, u = TVariant::Null(), e;
  const struct {
    TVariant result;
    TVariant expected;
  } cases[] = {
      {VarAnd(t, t), t}, {VarAnd(t, f), f}, {VarAnd(f, u), f}, {VarAnd(u, f), f},
      {VarAnd(t, u), u}, {VarAnd(e, t), u}, {VarOr(f, f), f},  {VarOr(u, t), t},
      {VarOr(f, u), u},  {VarOr(e, f), u},  {VarNot(t), f},    {VarNot(u), u},
      {VarNot(0), t},
  };
  // Identical is used because several expected results are Null, for which VarCompare gives no
  // order. False decides And and true decides Or even beside an unknown, Empty counts as Null, and
  // 0 counts as false.
  for (const auto& c : cases) {
    EXPECT_TRUE(c.result.Identical(c.expected)) << Describe(c.result) << " expected " << Describe(c.expected);
  }
}

TEST(Variant, ArithmeticKeepsIntegersExactAndWidensOnOverflow) {
  const TVariant null = TVariant::Null();
  // Traced overflow: kInt64Max + 1 is 2^63, too large for signed, so it comes back unsigned.
  // kUInt64Max + 1 is 2^64, too large for both, so it becomes a double. kInt64Min times -1 is
  // 2^63, which is unsigned again.
  const struct {
    TVariant result;
    TVariant expected;
  } cases[] = {
      {VarAdd(2, 3), 5},
      {VarAdd(kInt64Max, 1), static_cast<std::uint64_t>(kInt64Max) + 1},
      {VarAdd(kUInt64Max, 1), 18446744073709551616.0},
      {VarSubtract(0, kUInt64Max), -18446744073709551615.0},
      {VarMultiply(kInt64Min, -1), static_cast<std::uint64_t>(kInt64Max) + 1},
      {VarMultiply(kUInt64Max, kUInt64Max), std::ldexp(1.0, 128)},
      {VarNegate(kInt64Min), static_cast<std::uint64_t>(kInt64Max) + 1},
      {VarNegate(kUInt64Max), -18446744073709551615.0},
      {VarAdd("ab", "cd"), "abcd"},
      {VarAdd("2", 3), 5},
      {VarMultiply(2, 1.5), 3.0},
      {VarDivide(1, 4), 0.25},
      {VarModulus(-7, 3), -1},
      {VarModulus(7.4, 3), 1},
      {VarAdd(TVariant::FromDateTime(45000.5), 1), TVariant::FromDateTime(45001.5)},
      {VarSubtract(TVariant::FromDateTime(45000.5), 0.25), TVariant::FromDateTime(45000.25)},
      {VarSubtract(TVariant::FromDateTime(45001.0), TVariant::FromDateTime(45000.5)), 0.5},
      {VarAdd(TVariant(), 1), null},
      {VarNegate(TVariant::Null()), null},
  };
  // Modulus takes the dividend's sign, so -7 mod 3 is -1, and it rounds doubles first, so 7.4
  // becomes 7. A date plus a number stays a date, while the difference of two dates is a plain
  // number.
  for (const auto& c : cases) {
    EXPECT_TRUE(c.result.Identical(c.expected)) << Describe(c.result) << " expected " << Describe(c.expected);
  }
  EXPECT_THROW(VarDivide(1, 0), EVariantError);
  EXPECT_THROW(VarModulus(1, 0.2), EVariantError);  // the divisor rounds to 0
  EXPECT_THROW(VarAdd(TVariant::FromArray({1}), 1), EVariantError);
  // Strings concatenate under addition but cannot be subtracted.
  EXPECT_THROW(VarSubtract("a", "b"), EVariantError);
}

}  // namespace
