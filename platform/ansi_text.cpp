/*
 * Converts between Windows-1252 bytes and Unicode characters through the Windows-1252 map of the
 * shared code-page tables. Byte to character is a direct lookup. Character to byte first tries the
 * range where the page equals Unicode, then searches a 32-entry reverse table built once from the
 * 0x80-0x9F row. Case folding maps a character to its byte, folds the byte and maps the result
 * back.
 */
#include "platform/ansi_text.h"

#include <array>

#include "platform/codepage_tables.h"
#include "platform/text_case.h"

namespace {

// The map array is indexed from zero, one below the code-page constant.
const CodePageMap& AnsiMap() { return kCodePageMaps[kCodePageWindows1252 - 1]; }

// Unicode -> byte for the characters above U+00FF that the page holds (its 0x80-0x9F row).
struct HighEntry {
  char16_t character;
  unsigned char byte;
};

const std::array<HighEntry, 32>& HighEntries() {
  // Filled on the first call and reused afterwards, so the row is scanned only once.
  static const std::array<HighEntry, 32> entries = [] {
    std::array<HighEntry, 32> out{};
    const CodePageMap& map = AnsiMap();
    for (int byte = 0x80; byte < 0xA0; ++byte)
      out[byte - 0x80] = {map[byte], static_cast<unsigned char>(byte)};
    return out;
  }();
  return entries;
}

}  // namespace

int AnsiByteOf(char32_t character) {
  // Checked before any lookup, so this code point is never matched against a table entry and never
  // yields a byte.
  if (character == kUndefinedCodePoint) return -1;
  // Below 0x80 and from 0xA0 to 0xFF the page matches Unicode; check the table all the same.
  if (character <= 0xFF && AnsiMap()[character] == character) return static_cast<int>(character);
  for (const HighEntry& entry : HighEntries())
    if (entry.character == character) return entry.byte;
  return -1;
}

char32_t AnsiCharOf(unsigned char byte) { return AnsiMap()[byte]; }

std::u32string AnsiToUnicode(std::string_view ansi) {
  std::u32string out;
  out.reserve(ansi.size());
  for (char c : ansi) out.push_back(AnsiCharOf(static_cast<unsigned char>(c)));
  return out;
}

std::string UnicodeToAnsi(std::u32string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    const int byte = AnsiByteOf(c);
    out.push_back(byte < 0 ? replacement : static_cast<char>(byte));
  }
  return out;
}

char32_t AnsiUpperCharOf(char32_t character) {
  const int byte = AnsiByteOf(character);
  // Folding happens on the byte, so the result is a character of the page; e.g. a character with
  // no byte (AnsiByteOf gives -1) comes back unchanged.
  return byte < 0 ? character : AnsiCharOf(static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(byte))));
}

char32_t AnsiLowerCharOf(char32_t character) {
  const int byte = AnsiByteOf(character);
  return byte < 0 ? character : AnsiCharOf(static_cast<unsigned char>(AnsiLowerChar(static_cast<char>(byte))));
}
