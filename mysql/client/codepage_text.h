// Unicode text <-> bytes of a built-in code page (UTF-8 on the Unicode side), for the GUI edge.
// An id that names no table stands for ISO 8859-1, where every byte is its own code point.
#pragma once

#include <string>
#include <string_view>

// Each byte becomes its character in UTF-8; bytes the code page leaves undefined become U+FFFD.
std::string CodePageToUtf8(std::string_view bytes, int charsetId);

// Each character becomes its byte in the code page (the lowest one when several fit);
// characters the code page lacks and malformed UTF-8 sequences become the replacement.
std::string Utf8ToCodePage(std::string_view utf8, int charsetId, char replacement = '?');

// The byte that holds the character in the code page, or -1 when it has none.
int CodePageByteOf(char32_t codePoint, int charsetId);
