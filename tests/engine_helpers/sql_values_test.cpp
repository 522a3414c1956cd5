/*
 * Tests conversions between TDateTime values, doubles and the text forms exchanged with the
 * server. TDateTime counts days, with the fraction as the time of day; the cases show 45322 as
 * 2024-01-31 and day 0 written as the zero date 0000-00-00. Date formatting and parsing are
 * checked against each other, and float text is checked to round-trip through SQLToFloat.
 */
#include "mysql/engine/sql_values.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/db_errors.h"

namespace {

using Kind = TSQLDateTimeKind;

// Builds a date and time from its parts, with milliseconds always 0.
TDateTime At(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0) {
  return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(hh, nn, ss, 0));
}

// Date keeps only the whole days and Time only the fraction, so 45322.75 writes 2024-01-31 as a
// date and 18:00:00 as a time. Any value in day 0, such as 0.5 or 0.7, writes the zero date or
// datetime, dropping its time. -18140 reaches back to 1850-05-01, and -1.25 writes 06:00:00
// because its fraction 0.25 is taken without the sign.
TEST(FormatSQLDateTime, WritesTheWireFormatsAndTheZeroDate) {
  struct Case {
    Kind kind;
    TDateTime value;
    const char* text;
  } cases[] = {
      {Kind::Date, 0, "0000-00-00"},
      {Kind::Date, 0.7, "0000-00-00"},
      {Kind::Date, 45322, "2024-01-31"},
      {Kind::Date, 45322.75, "2024-01-31"},
      {Kind::Date, -18140, "1850-05-01"},
      {Kind::Date, EncodeDate(1, 1, 1), "0001-01-01"},
      {Kind::DateTime, 0, "0000-00-00 00:00:00"},
      {Kind::DateTime, 0.5, "0000-00-00 00:00:00"},
      {Kind::DateTime, At(2024, 1, 31, 23, 59, 59), "2024-01-31 23:59:59"},
      {Kind::DateTime, At(1850, 5, 1, 10, 30, 15), "1850-05-01 10:30:15"},
      {Kind::DateTime, At(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
      {Kind::Time, 0.5, "12:00:00"},
      {Kind::Time, 0, "00:00:00"},
      {Kind::Time, 45322, "00:00:00"},
      {Kind::Time, 45322.75, "18:00:00"},
      {Kind::Time, EncodeTime(9, 5, 7, 999), "09:05:07"},
      {Kind::Time, -1.25, "06:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatSQLDateTime(c.kind, c.value), c.text);
  }
  // NaN and a day count of 1e9, beyond the calendar, raise EConvertError.
  EXPECT_THROW(FormatSQLDateTime(Kind::DateTime, std::nan("")), EConvertError);
  EXPECT_THROW(FormatSQLDateTime(Kind::Date, 1e9), EConvertError);
}

// A year of 0000 or a month of 00 gives 0 plus any time part, so 0000-00-00 12:00:00 is 0.5. Empty
// or unreadable text also gives 0. Impossible dates or times in a readable layout raise
// EConvertError.
TEST(ParseSQLDateTime, ReadsDatesTimesAndDateTimes) {
  struct Case {
    const char* text;
    TDateTime value;
  } cases[] = {
      {"2024-01-31", 45322},
      {"2024-01-31 23:59:59", At(2024, 1, 31, 23, 59, 59)},
      {"23:59:59", EncodeTime(23, 59, 59, 0)},
      {"1850-05-01 10:30:00", At(1850, 5, 1, 10, 30, 0)},
      {"0000-00-00", 0},
      {"0000-00-00 00:00:00", 0},
      {"0000-00-00 12:00:00", 0.5},
      {"2024-00-31", 0},
      {"", 0},
      {"abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSQLDateTime(c.text), c.value);
  }
  for (const char* bad : {"2023-02-30", "2024-13-01", "2024-01-31 25:00:00", "25:00:00",
                          "12:60:00"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseSQLDateTime(bad), EConvertError);
  }
}

// Formatting as DateTime and parsing back returns the same value, including year 1 and dates
// before 1900.
TEST(ParseSQLDateTime, FormatAndParseAgree) {
  for (TDateTime value : {At(2024, 1, 31, 23, 59, 59), At(1850, 5, 1, 0, 0, 1),
                          At(1, 1, 1, 12, 0, 0), At(1899, 12, 31, 6, 0, 0)}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ParseSQLDateTime(FormatSQLDateTime(Kind::DateTime, value)), value);
  }
}

// Both the compact 14- or 8-digit layout and the dashed layout are read, and surrounding spaces
// are trimmed. A non-numeric hour counts as 0, and the all-zero timestamp becomes 0001-01-01. Any
// invalid date or time gives 0 instead of an exception.
TEST(ParseSQLTimestamp, ReadsBothLayoutsAndNeverRaises) {
  const TDateTime lastSecond = At(2024, 1, 31, 23, 59, 59);
  struct Case {
    const char* text;
    TDateTime value;
  } cases[] = {
      {"20240131235959", lastSecond},
      {"2024-01-31 23:59:59", lastSecond},
      {"  2024-01-31 23:59:59 ", lastSecond},
      {"20240131", 45322},
      {"2024-01-31 xx:10:10", At(2024, 1, 31, 0, 10, 10)},
      {"00000000000000", EncodeDate(1, 1, 1)},
      {"0000-00-00 00:00:00", EncodeDate(1, 1, 1)},
      {"", 0},
      {"   ", 0},
      {"20240230000000", 0},
      {"20240131250000", 0},
      {"2024-13-01 00:00:00", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSQLTimestamp(c.text), c.value);
  }
}

// Text must have three parts, with hour 0 to 23 and minute and second 0 to 59. A fraction after a
// dot is accepted only if all digits, then dropped. Signed values, hours past 23 and trailing
// characters return false.
TEST(TryParseSQLTimeOfDay, ReadsTimesOfDayAndRefusesIntervals) {
  const struct {
    const char* text;
    bool ok;
    int hour, minute, second;
  } cases[] = {
      {"00:00:00", true, 0, 0, 0},
      {"13:45:30", true, 13, 45, 30},
      {"23:59:59", true, 23, 59, 59},
      // TIME(n) fractions are dropped, as DATETIME's are.
      {"12:34:56.789", true, 12, 34, 56},
      {"12:34:56.000001", true, 12, 34, 56},
      // TIME columns hold intervals a time of day cannot.
      {"24:00:00", false, 0, 0, 0},
      {"838:59:59", false, 0, 0, 0},
      {"-838:59:59", false, 0, 0, 0},
      {"-00:00:01", false, 0, 0, 0},
      {"12:60:00", false, 0, 0, 0},
      {"12:34", false, 0, 0, 0},
      {"12:34:56x", false, 0, 0, 0},
      {"12:34:56.7x", false, 0, 0, 0},
      {"1a:34:56", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TDateTime value = -1;
    EXPECT_EQ(TryParseSQLTimeOfDay(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, EncodeTime(c.hour, c.minute, c.second, 0));
    }
  }
}

// Writes up to 15 significant digits with a dot and no trailing zeros. Magnitudes from 1E-5 to
// just under 1E15 are plain, and others use E with no plus sign: 0.00001 stays plain, 0.000001 is
// 1E-6, and 999999999999999.9 rounds to 1E15. -0.0 writes 0, and NaN and the infinities write NAN,
// INF and -INF.
TEST(FloatToSQL, WritesFifteenSignificantDigitsWithADot) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {100, "100"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {12345.678, "12345.678"},
      {3.14159, "3.14159"},
      {1e14, "100000000000000"},
      {123456789012345, "123456789012345"},
      {999999999999999.9, "1E15"},
      {1e15, "1E15"},
      {1234567890123456, "1.23456789012346E15"},
      {0.00001, "0.00001"},
      {0.0000123, "0.0000123"},
      {0.000001, "1E-6"},
      {1.5e-7, "1.5E-7"},
      {-2.5e-10, "-2.5E-10"},
      {1e100, "1E100"},
      {DBL_MAX, "1.79769313486232E308"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToSQL(c.value), c.text);
  }
}

// Only a whole dot-decimal number is read, with an optional sign, an exponent and surrounding
// spaces allowed. A comma, trailing letters, inf, nan, hex, a double sign or an out-of-range 1e400
// all give 0.
TEST(SQLToFloat, ReadsDotDecimalsAndGivesZeroForAnythingElse) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1.5", 1.5},   {"-2.25", -2.25}, {" 3 ", 3},     {"+4.5", 4.5},  {"1E3", 1000},
      {"1.5e-7", 1.5e-7}, {".5", 0.5},  {"7.", 7},      {"", 0},        {"abc", 0},
      {"1,5", 0},     {"1.5x", 0},      {"inf", 0},     {"nan", 0},     {"1e400", 0},
      {"+-1", 0},     {"0x10", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SQLToFloat(c.text), c.value);
  }
  // Each value comes back unchanged after FloatToSQL and then SQLToFloat.
  for (double value : {0.1, 12345.678, 1.5e-7, -2.5e-10, 123456789012345.0, 1e100}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(SQLToFloat(FloatToSQL(value)), value);
  }
}

// Bytes are read most significant first, up to the count asked: 01 02 03 with count 2 gives
// 0x0102. When fewer bytes exist than asked, only those are used, so 00 05 with count 8 gives 5.
TEST(BitValueFromBytes, ReadsTheFirstBytesMostSignificantFirst) {
  EXPECT_EQ(BitValueFromBytes(std::string_view("\x01\x02", 2), 2), 0x0102u);
  EXPECT_EQ(BitValueFromBytes(std::string_view("\x01\x02\x03", 3), 2), 0x0102u);
  EXPECT_EQ(BitValueFromBytes("\xff", 1), 0xFFu);
  EXPECT_EQ(BitValueFromBytes(std::string_view("\x00\x05", 2), 8), 5u);  // shorter value than asked
  EXPECT_EQ(BitValueFromBytes(std::string(8, '\xff'), 8), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(BitValueFromBytes("", 0), 0u);
}

// Only the first character counts, T or Y in either case, so "true" and "yes" are true and " y"
// with a leading space is false.
TEST(EnumTextIsTrue, TrueForTAndYOnly) {
  for (const char* yes : {"Y", "y", "T", "true", "yes"}) EXPECT_TRUE(EnumTextIsTrue(yes)) << yes;
  for (const char* no : {"N", "f", "F", "", "x", " y"}) EXPECT_FALSE(EnumTextIsTrue(no)) << no;
}

// Keeps the fraction of the day, taken without the sign for negative values: -1.25 gives 0.25.
TEST(TimeOfDay, DropsTheDate) {
  EXPECT_EQ(TimeOfDay(45322.75), 0.75);
  EXPECT_EQ(TimeOfDay(-1.25), 0.25);
  EXPECT_EQ(TimeOfDay(0.5), 0.5);
  EXPECT_EQ(TimeOfDay(At(2024, 1, 31, 23, 59, 59)), EncodeTime(23, 59, 59, 0));
}

}  // namespace
