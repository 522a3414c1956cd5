// Byte conversion between two code-page tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "mysql/client/charsets.h"

namespace {

// The output starts full of a filler byte, so any byte the conversion leaves unwritten shows up in
// the result.
std::string Convert(const std::string& text, int fromId, int toId) {
  std::string out(text.size(), '\x55');
  ConvertCharset(text.data(), out.data(), text.size(), fromId, toId);
  return out;
}

// The from and to arguments are table ids; 16 is kCodePageWindows1252. The last case shows that
// bytes after a zero are still copied unchanged, not left as filler.
TEST(ConvertCharset, ConvertsByCharacter) {
  struct Case {
    const char* what;
    int from, to;
    std::string in, expected;
  } cases[] = {
      {"é is at the same place", 16, 1, "caf\xE9", "caf\xE9"},
      {"euro is missing from ISO 8859-1", 16, 1, "\x80 10", "\x80 10"},
      {"euro moves", 16, 5, "\x80", "\xA4"},
      {"and back", 5, 16, "\xA4", "\x80"},
      {"Š moves", 16, 6, "\x8A\x9A", "\xA9\xB9"},
      {"é has no place in Windows-1251", 1, 15, "\xE9\xA7", "\xE9\xA7"},
      {"Cyrillic", 15, 43, "\xC0\xE0", "\xE1\xC1"},
      {"OEM to ANSI", 28, 16, "\x82\x80\x87", "\xE9\xC7\xE7"},
      {"characters in the lower half take their ASCII byte", 25, 16, "\xC1\xC2\x81", "ABa"},
      {"lower half never changes, even from EBCDIC", 25, 16, "AB{", "AB{"},
      // An undefined byte lands on the target's first undefined byte from 0x80 up.
      {"undefined to first undefined", 16, 14, "\x8D\x90\x9D", "\x81\x81\x81"},
      {"same table folds undefined bytes", 16, 16, "\x8D\x81\xE9", "\x81\x81\xE9"},
      {"target has no undefined byte", 16, 1, "\x81", "\x81"},
      {"ISO 8859-7 (1987) is first undefined at 0xA4", 16, 11, "\x81", "\xA4"},
      {"a character the target lacks keeps its byte", 6, 11, "\xA4", "\xA4"},
      {"converting stops at a zero byte", 16, 5, std::string("\x80\0\x80", 3), std::string("\xA4\0\x80", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert(c.in, c.from, c.to), c.expected) << c.what;
}

// A plain copy results when either id has no table after keeping its low seven bits: 0, 44, 127,
// 128 and 200 all fall there.
TEST(ConvertCharset, IdsWithoutTableGiveAPlainCopy) {
  const std::string text("\x80\x8A\xE9\x81", 4);
  for (auto [from, to] : {std::pair{0, 5}, {5, 0}, {0, 0}, {44, 5}, {5, 127}, {128, 5}, {16, 200}})
    EXPECT_EQ(Convert(text, from, to), text) << from << " -> " << to;
  // Only the low seven bits of an id count.
  EXPECT_EQ(Convert(text, 16 + 128, 5 + 256), Convert(text, 16, 5));
}

// Checks that the conversion reads and writes only count bytes, for a pair of tables and for a
// plain copy.
TEST(ConvertCharset, StaysWithinCountBytes) {
  // A source of exactly count bytes with no zero byte, and a destination with guard bytes after it.
  for (auto [from, to] : {std::pair{16, 5}, {0, 5}}) {
    const std::size_t count = 3;
    // The source is exactly count bytes on the heap with no zero after it, so the conversion
    // cannot depend on a terminating zero.
    auto source = std::make_unique<char[]>(count);
    std::memset(source.get(), '\x80', count);
    char destination[] = "\x80\x80\x80\x80\x80";
    ConvertCharset(source.get(), destination, count, from, to);
    const std::string converted = from ? "\xA4\xA4\xA4" : "\x80\x80\x80";
    EXPECT_EQ(std::string(destination, count), converted);
    // The two guard bytes after count must stay untouched.
    EXPECT_EQ(std::string(destination + count), "\x80\x80");
  }
  // With a count of zero, null pointers must be accepted and never dereferenced.
  ConvertCharset(nullptr, nullptr, 0, 16, 5);  // nothing to do, nothing touched
}

TEST(ConvertCharset, ConvertsInPlaceAndWithinOneBuffer) {
  std::string text = "p\x80 \x8A";
  ConvertCharset(text.data(), text.data(), text.size(), 16, 5);
  EXPECT_EQ(text, "p\xA4 \xA6");

  std::string overlapping = "\x80\x80\x8A..";
  // The destination starts two bytes into the source; the result equals converting the original
  // three bytes, so source bytes are not read after being overwritten.
  ConvertCharset(overlapping.data(), overlapping.data() + 2, 3, 16, 5);
  EXPECT_EQ(overlapping, "\x80\x80\xA4\xA4\xA6");
}

// The conversion rule written out plainly; the fast path must agree with it everywhere.
unsigned char ConvertByteByTheRule(unsigned char byte, const CodePageMap& from, const CodePageMap& to) {
  // Bytes below 0x80 are never changed.
  if (byte < 0x80) return byte;
  const char16_t codePoint = from[byte];
  // A character in the lower half takes its ASCII byte, which is what lets EBCDIC letters convert
  // to plain letters.
  if (codePoint <= 0x7F) return static_cast<unsigned char>(codePoint);
  // Otherwise the first target byte from 0x80 up with the same code point wins; an undefined byte
  // decodes to U+FFFD and so lands on the target's first undefined byte, as 0x8D from 16 to 14
  // gives 0x81.
  for (int candidate = 0x80; candidate <= 0xFF; ++candidate)
    if (to[candidate] == codePoint) return static_cast<unsigned char>(candidate);
  // No match keeps the source byte unchanged.
  return byte;
}

TEST(ConvertCharset, AgreesWithTheRuleForEveryPairAndByte) {
  std::string allBytes;
  // Byte 0 is left out because the conversion stops at a zero byte, so converted[byte - 1] holds
  // the result for byte.
  for (int byte = 1; byte < 256; ++byte) allBytes.push_back(static_cast<char>(byte));
  for (int from = 1; from <= kCodePageTableCount; ++from) {
    for (int to = 1; to <= kCodePageTableCount; ++to) {
      const std::string converted = Convert(allBytes, from, to);
      for (int byte = 1; byte < 256; ++byte) {
        const unsigned char expected = ConvertByteByTheRule(byte, *CodePageTable(from), *CodePageTable(to));
        // ASSERT stops at the first mismatch instead of reporting thousands of them for one wrong
        // table pair.
        ASSERT_EQ(static_cast<unsigned char>(converted[byte - 1]), expected)
            << kCodePageNames[from - 1] << " -> " << kCodePageNames[to - 1] << " byte " << byte;
      }
    }
  }
}

}  // namespace
