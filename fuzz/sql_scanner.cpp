// The SQL scanner over any text, token by token, and the table lookup built on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mysql/engine/sql_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  std::size_t position = 0;
  std::string token;
  TSQLTokenKind previous = TSQLTokenKind::None;
  for (;;) {
    const std::size_t before = position;
    const TSQLTokenKind kind = NextSQLToken(sql, position, token, previous);
    if (position > size) __builtin_trap();
    if (kind == TSQLTokenKind::End) break;
    // Every other token moves on, or a caller walking the text would never finish.
    if (position == before) __builtin_trap();
    previous = kind;
  }
  for (int serverVersion : {32306, 32307, 50000}) {
    volatile std::size_t n = TableNameFromSQL(sql, serverVersion).size();
    (void)n;
  }
  return 0;
}
