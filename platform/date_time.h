// Date-times as the platform keeps them: a double counting days since 1899-12-30,
// the fraction being the time of day; proleptic Gregorian calendar, years 1 to 9999.
//
// Days before 1899-12-30 are negative. As on the original platform, the integer part
// (truncated towards zero) is the day and the absolute value of the fraction is the time,
// so 1899-12-29 06:00 is -1.25; use ComposeDateTime to join a date and a time.
#pragma once

#include <cstdint>

using TDateTime = double;

inline constexpr std::int64_t MSecsPerDay = 86'400'000;
// Days from 0001-01-01 to 1899-12-30 plus one: the time-stamp day of a TDateTime of 0.
inline constexpr int DateDelta = 693'594;

struct TDateParts {
  int Year = 0, Month = 0, Day = 0;
};

struct TTimeParts {
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

// Day number (day 1 = 0001-01-01) and milliseconds since midnight.
struct TTimeStamp {
  int Time = 0;
  int Date = 0;
};

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// Raises EConvertError for a date outside the calendar (30 February, month 13, year 0).
TDateTime EncodeDate(int year, int month, int day);

bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& result);
// Raises EConvertError unless 0-23 h, 0-59 min, 0-59 s, 0-999 ms.
TDateTime EncodeTime(int hour, int minute, int second, int milliSecond);

// A date plus a time of day, honouring the sign convention for days before 1899-12-30.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Both round the value to the millisecond first, so 23:59:59.9999 reads as the next day.
// Raise EConvertError for values outside years 1-9999 or not finite.
TDateParts DecodeDate(TDateTime value);
TTimeParts DecodeTime(TDateTime value);

TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);  // EConvertError when invalid
double TimeStampToMSecs(const TTimeStamp& stamp);
TTimeStamp MSecsToTimeStamp(double milliSeconds);      // EConvertError when out of range

// The local date and time.
TDateTime Now();
