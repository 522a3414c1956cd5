/*
 * Converts between TDateTime, a double that counts days from 1899-12-30 with the time of day as
 * its fraction, and calendar parts, time stamps and the local clock. Split is the shared decoding
 * path: it checks the range 0001-01-01 to 9999-12-31, rounds to the millisecond and separates the
 * day from the time. Time stamps count days with 0001-01-01 as day 1, plus milliseconds within the
 * day. The Try encoders return false on bad parts, and the others throw EConvertError.
 */
#include "platform/date_time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "platform/db_errors.h"

namespace {

using namespace std::chrono;

const sys_days kDayZero = sys_days{year{1899} / December / 30};

constexpr std::int64_t kFirstDay = -DateDelta + 1;  // 0001-01-01
constexpr std::int64_t kLastDay = 2'958'465;        // 9999-12-31

struct SplitValue {
  std::int64_t day;
  int msOfDay;
};

SplitValue Split(TDateTime value) {
  if (!std::isfinite(value) || value <= static_cast<double>(kFirstDay - 1) ||
      value >= static_cast<double>(kLastDay + 1)) {
    throw EConvertError("Invalid date-time value: " + std::to_string(value));
  }
  // Division truncates toward zero, so -1.25 gives day -1 and a negative remainder that is then
  // flipped to a quarter day. A negative value's fraction is therefore still the time of day.
  const std::int64_t total = std::llround(value * static_cast<double>(MSecsPerDay));
  const std::int64_t day = total / MSecsPerDay;
  const std::int64_t ms = total % MSecsPerDay;
  // Rounding can push a value just below the upper bound onto the next day, so the day is checked
  // again.
  if (day < kFirstDay || day > kLastDay) {
    throw EConvertError("Invalid date-time value: " + std::to_string(value));
  }
  return {day, static_cast<int>(ms < 0 ? -ms : ms)};
}

}  // namespace

bool TryEncodeDate(int y, int m, int d, TDateTime& result) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!date.ok()) return false;
  // This counts days since 1899-12-30, so 1900-01-01 gives 2.0; date.ok() rejects dates like
  // February 30 that the first check lets through.
  result = static_cast<double>((sys_days{date} - kDayZero).count());
  return true;
}

TDateTime EncodeDate(int y, int m, int d) {
  TDateTime result;
  if (!TryEncodeDate(y, m, d, result)) throw EConvertError("Invalid argument to date encode");
  return result;
}

bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      milliSecond < 0 || milliSecond > 999) {
    return false;
  }
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + milliSecond;
  result = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond) {
  TDateTime result;
  if (!TryEncodeTime(hour, minute, second, milliSecond, result)) {
    throw EConvertError("Invalid argument to time encode");
  }
  return result;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  const double day = std::trunc(date);
  const double fraction = std::fabs(time - std::trunc(time));
  // The time's fraction is taken by magnitude and moved away from zero on negative days, matching
  // Split, so day -1 with 0.25 gives -1.25.
  return day < 0 ? day - fraction : day + fraction;
}

TDateParts DecodeDate(TDateTime value) {
  const year_month_day date{kDayZero + days{Split(value).day}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

TTimeParts DecodeTime(TDateTime value) {
  int ms = Split(value).msOfDay;
  TTimeParts parts;
  parts.MilliSecond = ms % 1000;
  ms /= 1000;
  parts.Second = ms % 60;
  ms /= 60;
  parts.Minute = ms % 60;
  parts.Hour = ms / 60;
  return parts;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  const SplitValue split = Split(value);
  return {split.msOfDay, static_cast<int>(split.day + DateDelta)};
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  const std::int64_t day = static_cast<std::int64_t>(stamp.Date) - DateDelta;
  // Checking the stamp before composing keeps out-of-range stamps from producing values that Split
  // would reject.
  if (stamp.Time < 0 || stamp.Time >= MSecsPerDay || day < kFirstDay || day > kLastDay) {
    throw EConvertError("Invalid time stamp");
  }
  const double fraction = static_cast<double>(stamp.Time) / static_cast<double>(MSecsPerDay);
  return ComposeDateTime(static_cast<double>(day), fraction);
}

double TimeStampToMSecs(const TTimeStamp& stamp) {
  return static_cast<double>(stamp.Date) * static_cast<double>(MSecsPerDay) + stamp.Time;
}

TTimeStamp MSecsToTimeStamp(double milliSeconds) {
  // This is one millisecond past the end of 9999-12-31 in time-stamp milliseconds; the cast below
  // drops any fraction of a millisecond.
  constexpr double kLimit = static_cast<double>(kLastDay + DateDelta + 1) * MSecsPerDay;
  if (!std::isfinite(milliSeconds) || milliSeconds < 0 || milliSeconds >= kLimit) {
    throw EConvertError("Invalid time stamp");
  }
  const auto ms = static_cast<std::int64_t>(milliSeconds);
  return {static_cast<int>(ms % MSecsPerDay), static_cast<int>(ms / MSecsPerDay)};
}

TDateTime Now() {
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return ComposeDateTime(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                         EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                                    static_cast<int>(ms)));
}
