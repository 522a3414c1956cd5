/*
 * Converts between TDateTime, double and BIT values and the text MySQL exchanges. Formatting
 * decodes the value with DecodeDate and DecodeTime. Parsing reads fixed character positions
 * through Part and PartNumber, which turn missing or non-numeric pieces into 0, then encodes with
 * the Encode and TryEncode functions. FloatToSQL lays out the digits from std::to_chars itself, so
 * the locale never changes the decimal separator.
 */
#include "mysql/engine/sql_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/db_errors.h"
#include "platform/text_case.h"

namespace {

std::string_view Part(std::string_view text, std::size_t start, std::size_t length) {
  // A start past the end gives an empty view; substr trims a length that runs past the end.
  return start < text.size() ? text.substr(start, length) : std::string_view();
}

// The part read as a decimal integer; 0 when it is not one.
int PartNumber(std::string_view text, std::size_t start, std::size_t length) {
  const std::string_view part = Part(text, start, length);
  int value = 0;
  // from_chars accepts a leading "-" but not "+" or blanks. For example, "07" gives 7, while "7a"
  // and an empty part give 0.
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  return error == std::errc() && end == part.data() + part.size() ? value : 0;
}

std::string_view Trim(std::string_view text) {
  // Any character up to the space counts as a blank, control characters included; bytes above 127
  // do not count.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string TwoDigits(int n) {
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

std::string DateText(TDateTime value) {
  const TDateParts date = DecodeDate(value);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
  return buffer;
}

std::string TimeText(TDateTime value) {
  const TTimeParts time = DecodeTime(value);
  return TwoDigits(time.Hour) + ":" + TwoDigits(time.Minute) + ":" + TwoDigits(time.Second);
}

}  // namespace

std::string FormatSQLDateTime(TSQLDateTimeKind kind, TDateTime value) {
  // A whole-day part of 0 is written as MySQL's zero date and is never decoded.
  const bool noDay = std::trunc(value) == 0;
  switch (kind) {
    case TSQLDateTimeKind::DateTime:
      return noDay ? "0000-00-00 00:00:00" : DateText(value) + " " + TimeText(value);
    case TSQLDateTimeKind::Date:
      return noDay ? "0000-00-00" : DateText(value);
    case TSQLDateTimeKind::Time:
      return value - std::trunc(value) == 0 ? "00:00:00" : TimeText(value);
  }
  return {};
}

TDateTime ParseSQLDateTime(std::string_view text) {
  TDateTime result = 0;
  std::string_view rest = text;
  // The date is read only when the text is longer than 9 characters; a bare "hh:nn:ss" keeps the
  // whole text as rest.
  if (text.size() > 9) {
    const int year = PartNumber(text, 0, 4);
    const int month = PartNumber(text, 5, 2);
    const int day = PartNumber(text, 8, 2);
    // If any of year, month or day is 0, as in "0000-00-00", the date part stays 0.
    if (year > 0 && month > 0 && day > 0) result = EncodeDate(year, month, day);
    rest = Part(text, 11, std::string_view::npos);
  }
  // The time must have at least 8 characters; a time such as "12:30" on its own adds nothing.
  if (rest.size() > 7) {
    const TDateTime time =
        EncodeTime(PartNumber(rest, 0, 2), PartNumber(rest, 3, 2), PartNumber(rest, 6, 2), 0);
    result = ComposeDateTime(result, time);
  }
  return result;
}

bool TryParseSQLTimeOfDay(std::string_view text, TDateTime& result) {
  const auto digits = [&](std::size_t start) {
    const char a = text[start], b = text[start + 1];
    // A non-digit gives -1, which makes TryEncodeTime fail.
    return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : -1;
  };
  // Negative times and hours with three digits fail the colon positions: for example, "-01:00:00"
  // has '1' at index 2. "25:00:00" fails later, in TryEncodeTime.
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') return false;
  if (text.size() > 8) {
    // The fraction must be all digits; a "." with nothing after it is accepted.
    if (text[8] != '.') return false;
    for (const char c : text.substr(9)) {
      if (c < '0' || c > '9') return false;
    }
  }
  return TryEncodeTime(digits(0), digits(3), digits(6), 0, result);
}

TDateTime ParseSQLTimestamp(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return 0;
  const bool separated = text.find('-') != std::string_view::npos;
  // Offsets for "yyyy-mm-dd hh:nn:ss" are 5, 8, 11, 14 and 17; for yyyymmddhhnnss they are 4, 6,
  // 8, 10 and 12. Missing time parts read as 0.
  const std::size_t monthAt = separated ? 5 : 4, dayAt = separated ? 8 : 6;
  const std::size_t hourAt = separated ? 11 : 8, minuteAt = separated ? 14 : 10;
  const std::size_t secondAt = separated ? 17 : 12;
  // Raising 0 to 1 lets the zero date "0000-00-00 00:00:00" read as the first day of year 1
  // instead of failing.
  const int year = std::max(PartNumber(text, 0, 4), 1);
  const int month = std::max(PartNumber(text, monthAt, 2), 1);
  const int day = std::max(PartNumber(text, dayAt, 2), 1);
  TDateTime date, time;
  if (!TryEncodeDate(year, month, day, date)) return 0;
  if (!TryEncodeTime(PartNumber(text, hourAt, 2), PartNumber(text, minuteAt, 2),
                     PartNumber(text, secondAt, 2), 0, time)) {
    return 0;
  }
  return ComposeDateTime(date, time);
}

std::string FloatToSQL(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";

  // Round to 15 significant digits, then lay the digits out in fixed notation when the
  // value is at least 0.00001 and has at most 15 integer digits, else as d.dddE[-]x.
  char buffer[64];
  const auto converted =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  const std::string_view scientific(buffer, converted.ptr - buffer);
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());

  std::string text = value < 0 ? "-" : "";
  // The exponent bounds mean 0.00001 is written as "0.00001" but 0.000001 as "1E-6", and 1e20 as
  // "1E20".
  if (exponent >= -5 && exponent < 15) {
    if (exponent >= 0) {
      const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
      // Zeros pad whole numbers: for 1000, digits "1" and exponent 3 give "1000". For 123.456,
      // digits "123456" and exponent 2 give "123.456".
      if (digits.size() < integerDigits) digits.append(integerDigits - digits.size(), '0');
      text += digits.substr(0, integerDigits);
      if (digits.size() > integerDigits) text += "." + digits.substr(integerDigits);
    } else {
      // Exponent -3 with digits "25" gives two zeros after the point: "0.0025".
      text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
  } else {
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    text += "E" + std::to_string(exponent);
  }
  return text;
}

std::string FloatLiteralToSQL(double value) {
  if (!std::isfinite(value)) throw EConvertError("Cannot write " + FloatToSQL(value) + " as an SQL number");
  return FloatToSQL(value);
}

double SQLToFloat(std::string_view text) {
  text = Trim(text);
  // from_chars rejects a leading "+", so it is dropped. "+-" is kept and then fails to parse.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text for NaN or infinity, values out of range, and trailing characters all give 0.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return 0;
  }
  return value;
}

std::uint64_t BitValueFromBytes(std::string_view raw, std::size_t byteCount) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < byteCount && i < raw.size(); ++i) {
    // The first byte is the most significant; for example, bytes 0x01 0x02 give 0x0102 = 258.
    value = (value << 8) | static_cast<unsigned char>(raw[i]);
  }
  return value;
}

bool EnumTextIsTrue(std::string_view text) {
  if (text.empty()) return false;
  const char first = AnsiLowerChar(text[0]);
  return first == 't' || first == 'y';
}

TDateTime TimeOfDay(TDateTime value) {
  const TTimeParts time = DecodeTime(value);
  // Rebuilding from the decoded parts drops the whole-day part of the value.
  return EncodeTime(time.Hour, time.Minute, time.Second, time.MilliSecond);
}
