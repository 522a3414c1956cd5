/*
 * Checks the day-number date type, where 0 is 1899-12-30 and the fraction is the time of day. It
 * covers calendar encoding and decoding from year 1 to 9999, and rejection of impossible dates and
 * times by both the Try and the throwing forms. It also covers how negative values carry their
 * time, millisecond rounding, the time-stamp form counted from year one, and the current clock.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/db_errors.h"

namespace {

struct DateCase {
  int year, month, day;
  double days;
};

TEST(DateTime, EncodesAndDecodesDaysSince18991230) {
  // Worked values: 1900-01-01 is 2 because 1899-12-31 is 1. 2000-02-29 and 1600-02-29 check the
  // every-400-years leap rule. The first and last rows are the ends of the range, which the
  // decoding test below steps one day past.
  const DateCase cases[] = {
      {1899, 12, 30, 0},      {1900, 1, 1, 2},        {1970, 1, 1, 25569},
      {2024, 1, 31, 45322},   {2000, 2, 29, 36585},   {1600, 2, 29, -109512},
      {1850, 5, 1, -18140},   {1, 1, 1, -693593},     {9999, 12, 31, 2958465},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.days);
    const TDateParts parts = DecodeDate(c.days);
    EXPECT_EQ(parts.Year, c.year);
    EXPECT_EQ(parts.Month, c.month);
    EXPECT_EQ(parts.Day, c.day);
  }
}

TEST(DateTime, RejectsDatesOutsideTheCalendar) {
  // 1900-02-29 fails because a century year is a leap year only when divisible by 400, and years 0
  // and 10000 lie outside 1 to 9999.
  const DateCase cases[] = {{2023, 2, 29, 0}, {1900, 2, 29, 0}, {2024, 4, 31, 0}, {2024, 13, 1, 0},
                            {2024, 0, 1, 0},  {2024, 1, 0, 0},  {0, 1, 1, 0},     {10000, 1, 1, 0},
                            {-5, 1, 1, 0},    {2024, -1, 1, 0}};
  for (const DateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    // The sentinel shows that a failed TryEncodeDate leaves its output untouched.
    TDateTime result = 123;
    EXPECT_FALSE(TryEncodeDate(c.year, c.month, c.day, result));
    EXPECT_EQ(result, 123);
    EXPECT_THROW(EncodeDate(c.year, c.month, c.day), EConvertError);
  }
}

TEST(DateTime, EncodesTimesAsFractionsOfADay) {
  EXPECT_EQ(EncodeTime(0, 0, 0, 0), 0);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  const TTimeParts t = DecodeTime(EncodeTime(23, 59, 59, 999));
  EXPECT_EQ(t.Hour, 23);
  EXPECT_EQ(t.Minute, 59);
  EXPECT_EQ(t.Second, 59);
  EXPECT_EQ(t.MilliSecond, 999);

  const int bad[][4] = {{24, 0, 0, 0}, {25, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000},
                        {-1, 0, 0, 0}};
  for (const auto& b : bad) {
    TDateTime result;
    EXPECT_FALSE(TryEncodeTime(b[0], b[1], b[2], b[3], result));
    EXPECT_THROW(EncodeTime(b[0], b[1], b[2], b[3]), EConvertError);
  }
}

TEST(DateTime, DaysBefore18991230CarryTheTimeAsAnAbsoluteFraction) {
  // -1.25 is the day before day zero at 06:00, not 18:00.
  const TDateParts d = DecodeDate(-1.25);
  EXPECT_EQ(d.Year, 1899);
  EXPECT_EQ(d.Month, 12);
  EXPECT_EQ(d.Day, 29);
  EXPECT_EQ(DecodeTime(-1.25).Hour, 6);

  const TDateTime value = ComposeDateTime(EncodeDate(1850, 5, 1), EncodeTime(10, 30, 0, 0));
  const TDateParts date = DecodeDate(value);
  const TTimeParts time = DecodeTime(value);
  EXPECT_EQ(date.Year, 1850);
  EXPECT_EQ(date.Month, 5);
  EXPECT_EQ(date.Day, 1);
  EXPECT_EQ(time.Hour, 10);
  EXPECT_EQ(time.Minute, 30);

  EXPECT_EQ(ComposeDateTime(EncodeDate(2024, 1, 31), 0.5), 45322.5);
}

TEST(DateTime, RoundsToTheMillisecondBeforeSplitting) {
  // This value is 0.1 ms short of the end of 2024-01-31, which is 45322 in the first test.
  // Rounding to the nearest millisecond carries it into day 45323, so date and time both come from
  // the rounded value.
  const TDateTime almostMidnight = 45322 + (MSecsPerDay - 0.1) / MSecsPerDay;
  EXPECT_EQ(DecodeDate(almostMidnight).Day, 1);  // 1 February
  EXPECT_EQ(DecodeDate(almostMidnight).Month, 2);
  EXPECT_EQ(DecodeTime(almostMidnight).Hour, 0);
}

TEST(DateTime, DecodingAValueOutsideTheCalendarRaises) {
  // 2958466 and -693594 are one day past 9999-12-31 and one day before 0001-01-01.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 1e10, -1e10, 2958466.0,
                        -693594.0};
  for (double value : bad) {
    SCOPED_TRACE(value);
    EXPECT_THROW(DecodeDate(value), EConvertError);
    EXPECT_THROW(DecodeTime(value), EConvertError);
    EXPECT_THROW(DateTimeToTimeStamp(value), EConvertError);
  }
}

TEST(DateTime, TimeStampsCountDaysFromYearOneAndMillisecondsFromMidnight) {
  const TTimeStamp zero = DateTimeToTimeStamp(0);
  // Stamp days count 0001-01-01 as day 1, so day zero of the date type lands on DateDelta.
  EXPECT_EQ(zero.Date, DateDelta);
  EXPECT_EQ(zero.Time, 0);
  const TTimeStamp first = DateTimeToTimeStamp(EncodeDate(1, 1, 1));
  EXPECT_EQ(first.Date, 1);

  const TDateTime values[] = {45322.75, -18140.25, 0.5, EncodeDate(1, 1, 1), 2958465.5};
  for (TDateTime value : values) {
    SCOPED_TRACE(value);
    const TTimeStamp stamp = DateTimeToTimeStamp(value);
    EXPECT_EQ(TimeStampToDateTime(stamp), value);
    const TTimeStamp back = MSecsToTimeStamp(TimeStampToMSecs(stamp));
    EXPECT_EQ(back.Date, stamp.Date);
    EXPECT_EQ(back.Time, stamp.Time);
  }
  // Milliseconds are stamp days times MSecsPerDay plus the time of day, so 0.5 gives DateDelta
  // days plus half a day.
  EXPECT_EQ(TimeStampToMSecs(DateTimeToTimeStamp(0.5)), DateDelta * double(MSecsPerDay) + MSecsPerDay / 2);

  // A stamp day below 1 has no date, whatever its time.
  EXPECT_THROW(TimeStampToDateTime({-1, DateDelta}), EConvertError);
  EXPECT_THROW(TimeStampToDateTime({0, 0}), EConvertError);
  EXPECT_THROW(MSecsToTimeStamp(-1), EConvertError);
  EXPECT_THROW(MSecsToTimeStamp(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

TEST(DateTime, NowIsTodayInTheCalendar) {
  const TDateTime now = Now();
  // The bounds are loose so the check holds on any machine whose clock is roughly right.
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_LT(now, EncodeDate(2200, 1, 1));
}

}  // namespace
