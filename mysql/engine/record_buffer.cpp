/*
 * Moves a field value between three forms: the text of a server row, the typed value held in a
 * record-buffer slot, and the exchange format of the dataset component. A slot is a presence byte
 * followed by FieldLength value bytes. A separate null slot carries the null indicator and the
 * changed flag. FillFieldFromRow parses row text into the slot, ReadFieldValue copies the slot out
 * in the component's format, and WriteFieldValue does the reverse and marks the field changed.
 * Dates and times are held as TDateTime and exchanged, through TTimeStamp, as milliseconds or day
 * numbers.
 */
#include "mysql/engine/record_buffer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "mysql/engine/record_layout.h"
#include "mysql/engine/sql_values.h"
#include "platform/date_time.h"
#include "platform/db_errors.h"

namespace {

// Leading spaces and plus signs are skipped, and parsing stops at the first non-digit. Text that
// cannot be parsed, or a value out of range for Integer, gives 0. Examples: " +42abc" gives 42,
// and "-5" read as std::uint64_t gives 0.
template <typename Integer>
Integer ParseInteger(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  Integer value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? value : 0;
}

// Copies at most the slot's size, so a value wider than the slot never spills into
// the next field.
template <typename T>
void PutValue(TmySQLField& field, const T& value) {
  std::memcpy(field.Value(), &value, std::min<std::size_t>(sizeof value, field.FieldLength()));
}

template <typename T>
T GetValue(const TmySQLField& field) {
  T value{};
  std::memcpy(&value, field.Value(), std::min<std::size_t>(sizeof value, field.FieldLength()));
  return value;
}

// Always terminates the copy and truncates it to capacity-1 characters: 10 characters into a
// capacity of 8 keep 7 characters plus the terminator. A capacity of 0 writes nothing at all.
void CopyText(std::uint8_t* destination, const char* text, std::size_t length, std::size_t capacity) {
  if (capacity == 0) return;
  length = std::min(length, capacity - 1);
  std::memcpy(destination, text, length);
  destination[length] = 0;
}

// These type groups pick the conversion branch in ReadFieldValue and WriteFieldValue;
// FIELD_TYPE_NULL counts as text here.
bool IsFloat(std::uint16_t t) {
  return t == FIELD_TYPE_DECIMAL || t == FIELD_TYPE_FLOAT || t == FIELD_TYPE_DOUBLE || t == FIELD_TYPE_NEWDECIMAL;
}
bool IsInteger(std::uint16_t t) {
  return t == FIELD_TYPE_TINY || t == FIELD_TYPE_SHORT || t == FIELD_TYPE_LONG || t == FIELD_TYPE_INT24 ||
         t == FIELD_TYPE_YEAR || t == FIELD_TYPE_LONGLONG || t == FIELD_TYPE_BIT;
}
bool IsText(std::uint16_t t) {
  return t == FIELD_TYPE_SET || t == FIELD_TYPE_VAR_STRING || t == FIELD_TYPE_STRING || t == FIELD_TYPE_NULL;
}
bool IsDateTime(std::uint16_t t) { return t == FIELD_TYPE_TIMESTAMP || t == FIELD_TYPE_DATETIME; }
bool IsDate(std::uint16_t t) { return t == FIELD_TYPE_DATE || t == FIELD_TYPE_NEWDATE; }

// Converts the row text by native type into the value slot; false when the type has no
// conversion or the value is one the field cannot hold (a date such as 2024-02-31 that a
// server with ALLOW_INVALID_DATES returns, a TIME of 838:59:59).
bool ConvertRowText(TmySQLField& field, std::string_view text) {
  const std::uint16_t type = field.NativeType();
  const bool unsignedColumn = field.IsUnsigned();
  switch (type) {
    case FIELD_TYPE_DECIMAL:
    case FIELD_TYPE_FLOAT:
    case FIELD_TYPE_DOUBLE:
    case FIELD_TYPE_NEWDECIMAL:
      PutValue(field, SQLToFloat(text));
      return true;
    case FIELD_TYPE_TINY:
    case FIELD_TYPE_SHORT:
      // TINY and SHORT are both held as 16-bit integers; a parsed value outside that range is
      // truncated by the cast.
      PutValue(field, static_cast<std::int16_t>(ParseInteger<std::int64_t>(text)));
      return true;
    case FIELD_TYPE_LONG:
    case FIELD_TYPE_INT24:
    case FIELD_TYPE_YEAR:
      // Unsigned LONG, INT24 and YEAR values are parsed and passed as 64-bit so values above
      // 2^31-1 survive, but PutValue still copies no more than FieldLength bytes.
      if (unsignedColumn) {
        PutValue(field, ParseInteger<std::int64_t>(text));
      } else {
        PutValue(field, static_cast<std::int32_t>(ParseInteger<std::int64_t>(text)));
      }
      return true;
    case FIELD_TYPE_LONGLONG:
      if (unsignedColumn) {
        PutValue(field, ParseInteger<std::uint64_t>(text));
      } else {
        PutValue(field, ParseInteger<std::int64_t>(text));
      }
      return true;
    case FIELD_TYPE_TIMESTAMP:
      PutValue(field, ParseSQLTimestamp(text));
      return true;
    case FIELD_TYPE_TIME: {
      TDateTime time = 0;
      // A time the parser rejects makes the conversion fail, so FillFieldFromRow leaves the field
      // blank.
      if (!TryParseSQLTimeOfDay(text, time)) return false;
      PutValue(field, time);
      return true;
    }
    case FIELD_TYPE_DATE:
    case FIELD_TYPE_NEWDATE:
    case FIELD_TYPE_DATETIME:
      try {
        PutValue(field, ParseSQLDateTime(text));
      } catch (const EConvertError&) {
        return false;
      }
      return true;
    case FIELD_TYPE_BIT:
      // BIT values are built from the raw bytes, using the column's native size.
      PutValue(field, BitValueFromBytes(text, field.NativeSize));
      return true;
    case FIELD_TYPE_ENUM:
      // ENUM is held as a 16-bit 0 or 1 flag decided by EnumTextIsTrue, not as the member's text.
      PutValue(field, static_cast<std::int16_t>(EnumTextIsTrue(text) ? 1 : 0));
      return true;
    case FIELD_TYPE_SET:
    case FIELD_TYPE_VAR_STRING:
    case FIELD_TYPE_STRING:
      CopyText(field.Value(), text.data(), text.size(), field.FieldLength());
      return true;
    default:
      return false;
  }
}

// Clears the presence byte together with every value byte, so no part of an earlier value survives
// in the slot.
void ZeroSlot(TmySQLField& field) { std::memset(field.Presence(), 0, field.FieldLength() + 1u); }

}  // namespace

void FillFieldFromRow(TmySQLField& field, const char* value, std::uint32_t length) {
  // A value fresh from the server is not a change. The null indicator is set only for SQL NULL,
  // which the caller passes as a null pointer.
  SetChangedFlag(field.NullSlot(), false);
  SetNullIndicator(field.NullSlot(), value == nullptr);
  // The slot is zeroed before conversion, so a failed non-date conversion ends with presence 0 and
  // the null indicator still clear.
  ZeroSlot(field);
  // BLOB values stay in the row; the slot only ever refers to a private copy.
  if (value == nullptr || field.FieldType() == fldBLOB || field.FieldType() == fldUNKNOWN) return;
  if (ConvertRowText(field, std::string_view(value, length))) {
    *field.Presence() = 1;
  } else if (IsDate(field.NativeType()) || IsDateTime(field.NativeType()) || field.NativeType() == FIELD_TYPE_TIME) {
    // A value the calendar cannot hold reads as blank, the rest of the row as it is.
    // The field stays unchanged, so saving the row never writes the blank back.
    ZeroSlot(field);
    SetNullIndicator(field.NullSlot(), true);
  }
}

bool ReadFieldValue(const TmySQLField& field, void* value) {
  // Null reads as blank even when no destination is given; a nullptr destination only asks whether
  // the field is non-null.
  if (NullIndicatorSet(field.NullSlot())) return false;
  if (value == nullptr) return true;
  if (*field.Presence() == 0) return false;
  const std::uint16_t type = field.NativeType();
  auto* out = static_cast<std::uint8_t*>(value);
  try {
    if (field.FieldType() == fldBLOB || field.FieldType() == fldUNKNOWN) return false;
    if (IsFloat(type) || IsInteger(type)) {
      // Numbers are copied raw, FieldLength bytes, in the form the slot holds them.
      std::memcpy(out, field.Value(), field.FieldLength());
    } else if (IsDateTime(type)) {
      // DATETIME and TIMESTAMP go out as a double of milliseconds through TTimeStamp.
      const double milliSeconds = TimeStampToMSecs(DateTimeToTimeStamp(GetValue<TDateTime>(field)));
      std::memcpy(out, &milliSeconds, sizeof milliSeconds);
    } else if (IsDate(type)) {
      // DATE goes out as the 32-bit day number of its TTimeStamp.
      const std::int32_t day = DateTimeToTimeStamp(GetValue<TDateTime>(field)).Date;
      std::memcpy(out, &day, sizeof day);
    } else if (type == FIELD_TYPE_TIME) {
      // TIME goes out as 32-bit milliseconds since midnight.
      const std::int32_t milliSeconds = DateTimeToTimeStamp(GetValue<TDateTime>(field)).Time;
      std::memcpy(out, &milliSeconds, sizeof milliSeconds);
    } else if (type == FIELD_TYPE_ENUM) {
      const std::int16_t flag = GetValue<std::int16_t>(field) != 0 ? 1 : 0;
      std::memcpy(out, &flag, sizeof flag);
    } else if (IsText(type)) {
      const auto* text = reinterpret_cast<const char*>(field.Value());
      // Text is copied up to its first terminator within the slot.
      CopyText(out, text, strnlen(text, field.FieldLength()), field.FieldLength());
    } else {
      return false;
    }
  } catch (const EConvertError&) {
    return false;
  }
  return true;
}

void WriteFieldValue(TmySQLField& field, const void* value) {
  // The changed flag is set first, so a write that later hits a BLOB, an unconverted type or a
  // failed conversion still counts as a change.
  SetChangedFlag(field.NullSlot(), true);
  if (value == nullptr) {
    SetNullIndicator(field.NullSlot(), true);
    return;
  }
  SetNullIndicator(field.NullSlot(), false);
  // A BLOB slot refers to the record's private copy, which only the BLOB calls change.
  if (field.FieldType() == fldBLOB || field.FieldType() == fldUNKNOWN) return;
  // Zeroing first means a shorter new text leaves no trailing bytes of the old one.
  ZeroSlot(field);
  const std::uint16_t type = field.NativeType();
  const auto* in = static_cast<const std::uint8_t*>(value);
  try {
    if (IsFloat(type) || IsInteger(type)) {
      std::memcpy(field.Value(), in, field.FieldLength());
    } else if (IsDateTime(type)) {
      double milliSeconds = 0;
      std::memcpy(&milliSeconds, in, sizeof milliSeconds);
      PutValue(field, TimeStampToDateTime(MSecsToTimeStamp(milliSeconds)));
    } else if (IsDate(type)) {
      TTimeStamp stamp;
      std::memcpy(&stamp.Date, in, sizeof stamp.Date);
      PutValue(field, TimeStampToDateTime(stamp));
    } else if (type == FIELD_TYPE_TIME) {
      std::int32_t milliSeconds = 0;
      std::memcpy(&milliSeconds, in, sizeof milliSeconds);
      // Only 0 <= ms < MSecsPerDay is accepted; for example 43200000 ms is stored as 0.5, noon.
      if (milliSeconds < 0 || milliSeconds >= MSecsPerDay) throw EConvertError("Invalid time");
      // A time alone lies on day 0, 1899-12-30.
      PutValue(field, static_cast<TDateTime>(milliSeconds) / MSecsPerDay);
    } else if (type == FIELD_TYPE_ENUM) {
      std::int16_t flag = 0;
      std::memcpy(&flag, in, sizeof flag);
      PutValue(field, static_cast<std::int16_t>(flag != 0 ? 1 : 0));
    } else if (IsText(type)) {
      const auto* text = reinterpret_cast<const char*>(in);
      // At most FieldLength-1 input bytes are read, so the caller's text need not be terminated
      // within the slot.
      CopyText(field.Value(), text, strnlen(text, field.FieldLength() - 1u), field.FieldLength());
    } else {
      // A type with no conversion leaves the slot zeroed with presence 0, while the field is
      // neither null nor unchanged.
      return;
    }
  } catch (const EConvertError&) {
    // On a failed conversion the slot ends zeroed with presence 0, which ReadFieldValue reads back
    // as blank.
    ZeroSlot(field);
    return;
  }
  *field.Presence() = 1;
}
