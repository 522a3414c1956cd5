// Filter-expression blocks evaluated against a record, directly and through a cursor's
// filter list. Input: one byte (bits 0-5 the record's length, bit 7 the OEM
// conversion of compared texts), the record, then the block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "mysql/engine/filter_expression.h"
#include "mysql/engine/record_filter.h"

namespace {

// Field k (1-based) of the record: eight bytes at 8 * (k - 1), clipped to the record;
// the types cycle through the logical types a filter reads. A zero first byte reads
// as a blank value.
constexpr std::uint16_t kFieldTypes[] = {1, 2, 4, 5, 6, 7, 10, 11, 12, 13, 18, 19, 3};
constexpr int kFieldCount = 16;

struct TFuzzRecord {
  const unsigned char* bytes;
  std::size_t length;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t recordLength = std::min<std::size_t>(data[0] & 0x3F, size - 1);
  const bool oemTexts = data[0] & 0x80;
  const TFuzzRecord record{data + 1, recordLength};
  const std::span<const unsigned char> block(data + 1 + recordLength, size - 1 - recordLength);

  const TFilterFieldReader fields = [&record](int fieldNo, const unsigned char* bytes) {
    if (fieldNo < 1 || fieldNo > kFieldCount || bytes != record.bytes) throw EConvertError("no such field");
    const std::size_t at = std::min<std::size_t>(8 * (fieldNo - 1), record.length);
    const std::size_t n = std::min<std::size_t>(8, record.length - at);
    TFilterFieldData field;
    field.LogicalType = kFieldTypes[(fieldNo - 1) % std::size(kFieldTypes)];
    field.Bytes = std::span<const unsigned char>(bytes + at, n);
    field.Blank = n == 0 || bytes[at] == 0;
    return field;
  };

  const TFilterExpression expression(block);
  TFilterEvaluation evaluation;
  evaluation.Record = record.bytes;
  evaluation.Fields = &fields;
  evaluation.OemToAnsiTexts = oemTexts;
  evaluation.Now = 45000.5;
  try {
    expression.Evaluate(evaluation);
  } catch (const EConvertError&) {
    // Malformed blocks and values that do not combine are clean errors.
  }
  volatile bool passes = expression.Passes(evaluation);
  (void)passes;

  TFilterList filters;
  filters.SetFieldReader(fields);
  filters.AddFilter(nullptr, TFilterCallback(), block);
  filters.ActivateFilter(nullptr);
  passes = filters.PassesFilters(record.bytes);
  return 0;
}
