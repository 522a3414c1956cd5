// Backslash escaping of text placed inside an SQL string literal.
#pragma once

#include <string>
#include <string_view>

// NUL, tab, line feed, carriage return, both quotes and the backslash get a backslash
// (NUL as "\0", the controls as "\t", "\n", "\r"); every other byte is copied as it is.
std::string EscapeString(std::string_view text);
