// The parameter tokenizer in both of its forms, and :name substitution on top of it,
// with parameters of every data type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mysql/engine/param_substitution.h"
#include "mysql/engine/text_tokenizer.h"
#include "platform/db_errors.h"

namespace {

const TSQLParams& Params() {
  static const TSQLParams params = [] {
    TSQLParams p(9);
    p[0] = {"s", TParamDataType::ftString, TVariant(std::string("it's \\ \"q\""))};
    p[1] = {"i", TParamDataType::ftInteger, TVariant(-42)};
    p[2] = {"f", TParamDataType::ftFloat, TVariant(3.25)};
    p[3] = {"b", TParamDataType::ftBoolean, TVariant(true)};
    p[4] = {"d", TParamDataType::ftDate, TVariant(45000.0)};
    p[5] = {"t", TParamDataType::ftTime, TVariant(0.5)};
    p[6] = {"dt", TParamDataType::ftDateTime, TVariant(45000.75)};
    p[7] = {"n", TParamDataType::ftUnknown, TVariant()};
    p[8] = {"x", TParamDataType::ftBlob, TVariant(std::string("\x00\x01'", 3))};
    return p;
  }();
  return params;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t before = rest.size();
    const std::string_view token = NextTextToken(rest);
    if (token.empty() && rest.size() == before) __builtin_trap();  // no progress
    if (rest.size() > before) __builtin_trap();
  }

  std::string owned(text);
  while (!owned.empty()) {
    const std::size_t before = owned.size();
    const std::string token = NextTextToken(owned);
    if (token.empty() && owned.size() == before) __builtin_trap();
  }

  try {
    // Both ways a server may read quotes: backslash escapes, or doubled quotes only.
    for (const TEscapeMode mode : {TEscapeMode::Backslashes, TEscapeMode::QuotesDoubled}) {
      volatile std::size_t n = SubstituteParams(text, Params(), mode).size();
      (void)n;
    }
  } catch (const EConvertError&) {
    // A value the literal writer refuses is a clean error.
  }
  return 0;
}
