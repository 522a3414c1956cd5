// Backslash escaping of text placed inside an SQL string literal.
#pragma once

#include <string>
#include <string_view>

// How text is made safe inside a single-quoted SQL literal. The connection's
// current mode decides (TMysqlClient::EscapeMode): under the server's
// NO_BACKSLASH_ESCAPES mode a backslash is an ordinary character, so a
// backslash before a quote would end the literal there.
enum class TEscapeMode {
  // NUL, tab, line feed, carriage return, both quotes and the backslash get a
  // backslash (NUL as "\0", the controls as "\t", "\n", "\r").
  Backslashes,
  // The single quote is doubled; every other byte stands for itself.
  QuotesDoubled,
};

// Every byte not named by the mode is copied as it is.
std::string EscapeString(std::string_view text, TEscapeMode mode);
