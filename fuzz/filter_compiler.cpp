// The filter-expression compiler over any text, and the block it writes read back by the
// engine's evaluator. Input: one byte (bit 0 case-insensitive, bit 1 no partial compare),
// then the filter text. Fields a to p exist, with the logical types a filter reads.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "mysql/engine/filter_expression.h"
#include "platform/data/filter_compiler.h"

namespace {

constexpr std::uint16_t kFieldTypes[] = {1, 2, 4, 5, 6, 7, 10, 11, 12, 13, 18, 19, 3};

std::optional<TFilterFieldRef> FindField(std::string_view name) {
  if (name.size() != 1 || name[0] < 'a' || name[0] > 'p') return std::nullopt;
  const int number = name[0] - 'a' + 1;
  return TFilterFieldRef{static_cast<std::uint16_t>(number),
                         static_cast<TFilterDataType>(kFieldTypes[(number - 1) % std::size(kFieldTypes)])};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  TFilterOptions options;
  if (data[0] & 1) options.Include(foCaseInsensitive);
  if (data[0] & 2) options.Include(foNoPartialCompare);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::uint8_t> block;
  try {
    block = CompileFilter(text, options, FindField);
  } catch (const EDatabaseError&) {
    return 0;  // text it cannot read: a clean error
  }
  // A block states its own size in its header, and the engine must be able to walk it.
  if (block.size() < kFilterHeaderSize) __builtin_trap();
  const std::uint16_t total = static_cast<std::uint16_t>(block[2] | block[3] << 8);
  if (total != block.size()) __builtin_trap();

  // Every field blank: evaluation reaches every node without needing record bytes.
  const unsigned char record[8] = {};
  const TFilterFieldReader fields = [](int fieldNo, const unsigned char* bytes) {
    TFilterFieldData field;
    field.LogicalType = kFieldTypes[(fieldNo - 1) % std::size(kFieldTypes)];
    field.Bytes = std::span<const unsigned char>(bytes, 0);
    field.Blank = true;
    return field;
  };
  const TFilterExpression expression(block);
  TFilterEvaluation evaluation;
  evaluation.Record = record;
  evaluation.Fields = &fields;
  evaluation.Now = 45000.5;
  volatile bool passes = expression.Passes(evaluation);
  (void)passes;
  return 0;
}
