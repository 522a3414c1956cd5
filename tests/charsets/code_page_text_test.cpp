// Code-page bytes <-> UTF-8 for the GUI edge, and the OEM-to-ANSI conversion.
#include <gtest/gtest.h>

#include <string>

#include "mysql/client/codepage_text.h"
#include "mysql/client/oem_to_ansi.h"
#include "platform/codepage_tables.h"

namespace {

// Each case is converted both ways; the three-byte strings carry a zero byte, which must pass
// through in both directions.
TEST(CodePageText, RoundTripsThroughUtf8) {
  struct Case {
    int id;
    std::string bytes, utf8;
  } cases[] = {
      {kCodePageWindows1252, "", ""},
      {kCodePageWindows1252, "Filial S\xE3o Paulo \x80 \x93x\x94", "Filial S\u00E3o Paulo \u20AC \u201Cx\u201D"},
      {kCodePageWindows1252, std::string("a\0b", 3), std::string("a\0b", 3)},
      {kCodePageWindows1251, "\xCC\xEE\xF1\xEA\xE2\xE0", "\u041C\u043E\u0441\u043A\u0432\u0430"},
      {kCodePageIso8859_7, "\xC1\xE8", "\u0391\u03B8"},
      {kCodePageIbm850, "\x80\x82\xC4", "\u00C7\u00E9\u2500"},
      {kCodePageIbm500, "\xC1\x81", "Aa"},
      {kNoCodePageTable, "\xE9\x80", "\u00E9\u0080"},  // no table: ISO 8859-1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.id), c.utf8) << c.id;
    EXPECT_EQ(Utf8ToCodePage(c.utf8, c.id), c.bytes) << c.id;
  }
}

// Undefined bytes decode to U+FFFD; a character that the target table lacks is encoded as '?' by
// default, or as the third argument when one is given.
TEST(CodePageText, UndefinedAndUnmappableCharacters) {
  EXPECT_EQ(CodePageToUtf8("\x81\x8D", kCodePageWindows1252), "\uFFFD\uFFFD");
  EXPECT_EQ(CodePageToUtf8("\xA4", kCodePageIso8859_7), "\uFFFD");

  struct Case {
    int id;
    std::string utf8, bytes;
  } cases[] = {
      {kCodePageWindows1252, "\u0416 \u20AC", "? \x80"},             // no Cyrillic in Windows-1252
      {kCodePageIso8859_7, "\u20AC\u0391", "?\xC1"},                 // no euro in the 1987 edition
      {kCodePageWindows1252, "\uFFFD", "?"},                         // U+FFFD is no character of a table
      {kCodePageWindows1252, "x\U0001F600y", "x?y"},                 // outside the BMP
      {kNoCodePageTable, "\u0100", "?"},                             // beyond ISO 8859-1
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCodePage(c.utf8, c.id), c.bytes) << c.utf8;
  EXPECT_EQ(Utf8ToCodePage("\u0416", kCodePageWindows1252, '_'), "_");
}

// An incomplete sequence gives one '?' and decoding resumes at the byte that broke it, as
// "\xE2\x82z" gives "?z"; overlong, surrogate, out-of-range and invalid lead bytes give one '?'
// per byte.
TEST(CodePageText, MalformedUtf8BecomesReplacements) {
  struct Case {
    const char* what;
    std::string utf8, bytes;
  } cases[] = {
      {"stray continuation", "a\x80z", "a?z"},
      {"lead byte at the end", "a\xC3", "a?"},
      {"cut three-byte sequence keeps what follows", "\xE2\x82z", "?z"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"overlong three-byte", "\xE0\x80\xAF", "???"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"invalid lead", "\xFF\xFE", "??"},
      {"Latin-1 bytes passed as UTF-8", "S\xE3o", "S?o"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCodePage(c.utf8, kCodePageWindows1252), c.bytes) << c.what;
}

// The byte for a code point is the lowest one that decodes to it, or -1 when none does; U+FFFD and
// values beyond U+10FFFF always give -1.
TEST(CodePageText, ByteOfPicksTheLowestByte) {
  EXPECT_EQ(CodePageByteOf(U'A', kCodePageWindows1252), 'A');
  EXPECT_EQ(CodePageByteOf(U'A', kCodePageIbm500), 0xC1);
  EXPECT_EQ(CodePageByteOf(0x20AC, kCodePageIso8859_15), 0xA4);
  EXPECT_EQ(CodePageByteOf(0x20AC, kCodePageIso8859_1), -1);
  EXPECT_EQ(CodePageByteOf(0xFFFD, kCodePageWindows1252), -1);
  EXPECT_EQ(CodePageByteOf(0x110000, kCodePageWindows1252), -1);
}

// IBM 850 characters missing from Windows-1252 become '?'; the string form runs over the whole
// length, zero bytes included.
TEST(OemToAnsi, ConvertsIbm850ToWindows1252) {
  struct Case {
    std::string oem, ansi;
  } cases[] = {
      {"", ""},
      {"Jos\x82 Concei\x87\xC6o", "Jos\xE9 Concei\xE7\xE3o"},
      {"\x80\x90\xA5\x9C", "\xC7\xC9\xD1\xA3"},
      {std::string("a\0\x82", 3), std::string("a\0\xE9", 3)},   // zero bytes do not stop it
      {"\xC4\xB3\xB0\xD5", "????"},                              // box drawing, shading, dotless i
  };
  for (const Case& c : cases) EXPECT_EQ(OemToAnsi(c.oem), c.ansi);

  char buffer[] = "\x82\x82\x82";
  // The buffer form converts in place and only the count given: two of the three bytes change.
  OemToAnsi(buffer, buffer, 2);
  EXPECT_EQ(std::string(buffer), "\xE9\xE9\x82");
}

}  // namespace
