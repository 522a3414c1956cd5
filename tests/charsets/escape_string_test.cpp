// Backslash escaping for SQL string literals.
#include <gtest/gtest.h>

#include <string>

#include "mysql/client/escape_string.h"

namespace {

TEST(EscapeString, EscapesExactlyTheSevenBytes) {
  using namespace std::string_literals;
  struct Case {
    std::string in, expected;
  } cases[] = {
      {"", ""},
      {"O'Brien\tJr", "O\\'Brien\\tJr"},
      {"\0"s, "\\0"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\dir\\", "C:\\\\dir\\\\"},
      {"''", "\\'\\'"},
      {"x\0y\0"s, "x\\0y\\0"},
      // Copied unchanged: Ctrl-Z, other controls, high bytes, the percent and underscore wildcards.
      {"\x1A\x01\x7F\x80\xE9\xFF%_", "\x1A\x01\x7F\x80\xE9\xFF%_"},
      {"A\xE7\xE3o 100%", "A\xE7\xE3o 100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeString(c.in), c.expected) << c.in;
}

TEST(EscapeString, EveryByteValue) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string escaped = EscapeString(std::string(1, static_cast<char>(byte)));
    const bool special = byte == 0 || byte == '\t' || byte == '\n' || byte == '\r' || byte == '"' ||
                         byte == '\'' || byte == '\\';
    ASSERT_EQ(escaped.size(), special ? 2u : 1u) << byte;
    if (special) {
      ASSERT_EQ(escaped[0], '\\') << byte;
    }
  }
}

}  // namespace
