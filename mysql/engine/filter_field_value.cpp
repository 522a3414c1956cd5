/*
 * Converts field and constant bytes, laid out as the engine's records store them, into variants by
 * logical type, and locates one field's presence byte, value and null indicator in a record
 * buffer. The type codes below equal the engine's logical field types, so a descriptor's FieldType
 * can be passed straight in.
 */
#include "mysql/engine/filter_field_value.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/db_errors.h"

namespace {

enum : std::uint16_t {
  kString = 1,
  kDate = 2,
  kBoolean = 4,
  kInt16 = 5,
  kInt32 = 6,
  kFloat = 7,
  kTime = 10,
  kTimestamp = 11,
  kUInt16 = 12,
  kUInt32 = 13,
  kInt64 = 18,
  kUInt64 = 19,
};

// memcpy copies in host byte order and needs no alignment, so values at any offset can be read;
// too few bytes raise EConvertError instead of reading past the span.
template <typename T>
T Read(std::span<const unsigned char> bytes) {
  if (bytes.size() < sizeof(T)) throw EConvertError("Field value shorter than its type");
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

double DatePart(TDateTime value) { return std::trunc(value); }
// The fraction is taken as its absolute value, so a day count of -1.25 yields the time part 0.25.
double TimePart(TDateTime value) { return std::fabs(value - std::trunc(value)); }

}  // namespace

TVariant FilterFieldValue(std::uint16_t logicalType, std::span<const unsigned char> bytes,
                          bool blank, TDateTime now) {
  if (blank) return {};
  switch (logicalType) {
    case kString: {
      const auto* text = reinterpret_cast<const char*>(bytes.data());
      const void* zero = std::memchr(text, 0, bytes.size());
      const std::size_t length =
          zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : bytes.size();
      return TVariant(std::string_view(text, length));
    }
    case kDate:
      return TVariant::FromDateTime(ComposeDateTime(DatePart(Read<double>(bytes)), TimePart(now)));
    case kTime:
      return TVariant::FromDateTime(ComposeDateTime(DatePart(now), TimePart(Read<double>(bytes))));
    case kTimestamp:
      return TVariant::FromDateTime(Read<double>(bytes));
    case kBoolean: return TVariant(Read<std::uint16_t>(bytes) != 0);
    case kInt16: return TVariant(Read<std::int16_t>(bytes));
    case kUInt16: return TVariant(Read<std::uint16_t>(bytes));
    case kInt32: return TVariant(Read<std::int32_t>(bytes));
    case kUInt32: return TVariant(Read<std::uint32_t>(bytes));
    case kInt64: return TVariant(Read<std::int64_t>(bytes));
    case kUInt64: return TVariant(Read<std::uint64_t>(bytes));
    case kFloat: return TVariant(Read<double>(bytes));
    default: return {};
  }
}

TVariant FilterFieldValue(const TFilterFieldData& field, TDateTime now) {
  return FilterFieldValue(field.LogicalType, field.Bytes, field.Blank, now);
}

TFilterFieldData RecordFieldData(const unsigned char* record, std::uint16_t logicalType,
                                 std::uint16_t fieldNumber, std::uint16_t fieldOffset,
                                 std::uint16_t fieldLength, std::uint16_t nullOffset) {
  if (fieldNumber < 1) throw EConvertError("Field numbers start at 1");
  // One presence byte per field precedes the values, so field k's byte sits k - 1 bytes after
  // fieldOffset: field 3 at offset 20 has its presence byte at 22 and its value from 23.
  const std::size_t presence = static_cast<std::size_t>(fieldOffset) + fieldNumber - 1u;
  std::int16_t nullIndicator = 0;
  // Copied rather than cast, since nullOffset need not be 2-byte aligned.
  std::memcpy(&nullIndicator, record + nullOffset, sizeof nullIndicator);
  TFilterFieldData field;
  field.LogicalType = logicalType;
  field.Bytes = std::span<const unsigned char>(record + presence + 1, fieldLength);
  field.Blank = nullIndicator == -1 || record[presence] == 0;
  return field;
}
