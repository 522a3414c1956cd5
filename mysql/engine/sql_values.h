// Values as the engine writes and reads them in SQL text: dates, times, floats,
// BIT bytes and two-letter boolean ENUMs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/date_time.h"

enum class TSQLDateTimeKind : int { DateTime = 0, Date = 1, Time = 2 };

// "yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd" or "hh:nn:ss". A value whose whole-day part is 0
// gives the zero date ("0000-00-00..."); for a time, a value without a fraction gives
// "00:00:00". Values outside the calendar raise EConvertError.
std::string FormatSQLDateTime(TSQLDateTimeKind kind, TDateTime value);

// DATE, TIME and DATETIME text: "yyyy-mm-dd" when longer than 9 characters (a zero part
// gives date 0), then "hh:nn:ss" from the 12th character. Numbers the calendar cannot
// encode raise EConvertError.
TDateTime ParseSQLDateTime(std::string_view text);

// TIME text as a time of day: "hh:nn:ss" with an optional fraction, which is dropped.
// False for what a time of day cannot hold: negative times, 24 hours or more (TIME
// columns reach 838:59:59), or text of another shape.
bool TryParseSQLTimeOfDay(std::string_view text, TDateTime& result);

// TIMESTAMP text, "yyyy-mm-dd hh:nn:ss" or the compact yyyymmddhhnnss. Year, month and day
// below 1 read as 1; a value that cannot be encoded gives 0.
TDateTime ParseSQLTimestamp(std::string_view text);

// 15 significant digits, "." as decimal separator whatever the locale.
std::string FloatToSQL(double value);
// FloatToSQL for statement text, where NAN and INF would read as column names: those
// raise EConvertError instead.
std::string FloatLiteralToSQL(double value);
// "." as decimal separator; 0 for an empty or unreadable text.
double SQLToFloat(std::string_view text);

// The first byteCount bytes of a BIT value (as many as there are), most significant first.
std::uint64_t BitValueFromBytes(std::string_view raw, std::size_t byteCount);

// A two-letter ENUM member is true when it starts with t or y.
bool EnumTextIsTrue(std::string_view text);

// The time of day of a date-time, rounded to the millisecond, with the date dropped.
TDateTime TimeOfDay(TDateTime value);
