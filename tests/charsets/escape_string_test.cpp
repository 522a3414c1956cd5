// Escaping of text for SQL string literals, with backslashes or by doubling quotes.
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
  for (const Case& c : cases) EXPECT_EQ(EscapeString(c.in, TEscapeMode::Backslashes), c.expected) << c.in;
}

TEST(EscapeString, EveryByteValue) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string escaped = EscapeString(std::string(1, static_cast<char>(byte)), TEscapeMode::Backslashes);
    const bool special = byte == 0 || byte == '\t' || byte == '\n' || byte == '\r' || byte == '"' ||
                         byte == '\'' || byte == '\\';
    ASSERT_EQ(escaped.size(), special ? 2u : 1u) << byte;
    if (special) {
      ASSERT_EQ(escaped[0], '\\') << byte;
    }
  }
}

// Under NO_BACKSLASH_ESCAPES a backslash is an ordinary character: only the
// single quote may end the literal, so only it is doubled.
TEST(EscapeString, QuotesDoubledLeavesBackslashesAlone) {
  using namespace std::string_literals;
  struct Case {
    std::string in, expected;
  } cases[] = {
      {"", ""},
      {"O'Brien", "O''Brien"},
      {"\\'; DROP TABLE t; -- ", "\\''; DROP TABLE t; -- "},
      {"C:\\dir\\", "C:\\dir\\"},
      {"''", "''''"},
      {"say \"hi\"\t\n\r", "say \"hi\"\t\n\r"},
      {"x\0y"s, "x\0y"s},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeString(c.in, TEscapeMode::QuotesDoubled), c.expected) << c.in;
}

}  // namespace
