/*
 * Folds letter case one byte at a time. ASCII letters and a block of accented letters differ by
 * 0x20 between cases, so a range test plus one addition or subtraction maps them. Four pairs
 * outside those blocks are mapped by explicit cases. The string functions and SameText apply the
 * byte functions to every character.
 */
#include "platform/text_case.h"

#include <algorithm>

namespace {

// Codes left out of the ranges fold to themselves, except 0xFF, whose upper form is not 0x20 below
// it and is handled by the switch in AnsiUpperChar.
bool IsAccentedLower(unsigned char c) { return c >= 0xE0 && c != 0xF7 && c != 0xFF; }
bool IsAccentedUpper(unsigned char c) { return c >= 0xC0 && c <= 0xDE && c != 0xD7; }

}  // namespace

char AnsiUpperChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 0x20);
  if (IsAccentedLower(u)) return static_cast<char>(u - 0x20);
  switch (u) {
    case 0x9A: return static_cast<char>(0x8A);  // s caron
    case 0x9C: return static_cast<char>(0x8C);  // oe
    case 0x9E: return static_cast<char>(0x8E);  // z caron
    case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
    default: return c;
  }
}

// Mirrors AnsiUpperChar case by case, so folding one way and back returns the same byte.
char AnsiLowerChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 0x20);
  if (IsAccentedUpper(u)) return static_cast<char>(u + 0x20);
  switch (u) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return c;
  }
}

std::string AnsiUpperCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), AnsiUpperChar);
  return result;
}

std::string AnsiLowerCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), AnsiLowerChar);
  return result;
}

// Both sides fold to upper case. The four-iterator std::equal also requires equal lengths, so
// "ABC" and "abc" match while "AB" and "ABC" do not.
bool SameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AnsiUpperChar(x) == AnsiUpperChar(y); });
}
