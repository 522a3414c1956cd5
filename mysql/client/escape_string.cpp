/*
 * Escapes text for a single-quoted SQL literal in one of two modes: doubling single quotes, or
 * putting a backslash before the seven bytes EscapeLetter names. Each mode first counts how many
 * bytes it will add, so the result is allocated once.
 */
#include "mysql/client/escape_string.h"

#include <algorithm>

namespace {

// The letter written after the backslash, or 0 when the byte is copied as it is.
char EscapeLetter(char byte) {
  switch (byte) {
    case '\0': return '0';
    case '\t': return 't';
    case '\n': return 'n';
    case '\r': return 'r';
    case '"': return '"';
    case '\'': return '\'';
    case '\\': return '\\';
    default: return 0;
  }
}

}  // namespace

std::string EscapeString(std::string_view text, TEscapeMode mode) {
  std::string result;
  // For example, it's becomes it''s in this mode and it\'s in the backslash mode.
  if (mode == TEscapeMode::QuotesDoubled) {
    result.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\'')));
    for (char c : text) {
      result.push_back(c);
      if (c == '\'') result.push_back('\'');
    }
    return result;
  }
  const auto escaped = std::count_if(text.begin(), text.end(), [](char c) { return EscapeLetter(c) != 0; });
  result.reserve(text.size() + static_cast<std::size_t>(escaped));
  for (char c : text) {
    // NUL and the control bytes are written as letters, so the literal never holds them raw.
    if (const char letter = EscapeLetter(c)) {
      result.push_back('\\');
      result.push_back(letter);
    } else {
      result.push_back(c);
    }
  }
  return result;
}
