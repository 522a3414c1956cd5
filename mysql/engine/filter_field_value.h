// Values of record fields and expression constants as filter expressions see them: the bytes
// of a value in the record layout, read by the engine's logical field type into a variant.
#pragma once

#include <cstdint>
#include <span>

#include "platform/date_time.h"
#include "platform/variant.h"

// One field of the record under test, as the cursor hands it over.
struct TFilterFieldData {
  std::uint16_t LogicalType = 0;         // the descriptor's FieldType
  std::span<const unsigned char> Bytes;  // the value behind the presence byte
  bool Blank = true;                     // null indicator set, or no value present
};

// Reads a value stored as records store it, by logical type:
//   1 string      text up to its zero byte (or the end of the bytes), as stored: escaping it
//                 for SQL would keep equality but shift '?' matches, partial lengths and order
//   2 date        8-byte day-count double; the value is that date at now's time of day
//   4 boolean     16-bit word, true when not 0
//   5, 12         int16, uint16;  6, 13  int32, uint32;  18, 19  int64, uint64
//   7 float       8-byte double
//   10 time       8-byte day-count double; the value is that time of day on now's date
//   11 timestamp  8-byte day-count double, as it is
// Blank values and the other types (BLOBs, none) give an empty variant. Fewer bytes than the
// type needs raise EConvertError. `now` is passed in so that one evaluation gives dates and
// times of all fields and constants the same clock reading.
TVariant FilterFieldValue(std::uint16_t logicalType, std::span<const unsigned char> bytes,
                          bool blank, TDateTime now);
TVariant FilterFieldValue(const TFilterFieldData& field, TDateTime now);

// Field k of a record buffer: its presence byte at fieldOffset + k - 1, the value of
// fieldLength bytes behind it, its null indicator (16 bits, -1 = null) at nullOffset.
// Blank when the null indicator is -1 or the presence byte is 0.
TFilterFieldData RecordFieldData(const unsigned char* record, std::uint16_t logicalType,
                                 std::uint16_t fieldNumber, std::uint16_t fieldOffset,
                                 std::uint16_t fieldLength, std::uint16_t nullOffset);
