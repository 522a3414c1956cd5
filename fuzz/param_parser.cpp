// The parameter parser and the comment removal of query texts over any text. Input: one
// byte (the comment forms to remove, low three bits), then the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mysql/components/query_comments.h"
#include "platform/data/param_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto forms = static_cast<TmySQLQueryProcessComments>(data[0] & 7);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string stripped = RemoveComments(text, forms);
  // Removal only takes text away.
  if (stripped.size() > text.size()) __builtin_trap();
  const TParsedSQL parsed = ParseSQLParams(stripped);
  // Each marker is at least ":x", replaced by "?": the text never grows.
  if (parsed.Text.size() > stripped.size()) __builtin_trap();
  std::size_t questionMarks = 0;
  for (char c : parsed.Text) questionMarks += c == '?';
  if (questionMarks < parsed.ParamNames.size()) __builtin_trap();
  for (const std::string& name : parsed.ParamNames)
    if (name.size() > stripped.size()) __builtin_trap();
  return 0;
}
