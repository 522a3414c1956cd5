/*
 * Checks the Windows-1252 helpers. It maps single code points to bytes and back, giving -1 or
 * U+FFFD for characters outside the page and for its undefined bytes. It round-trips every defined
 * byte, replaces unmappable characters with a chosen byte, and limits case changes to letters the
 * page holds.
 */
#include "platform/ansi_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiText, Windows1252BytesAndUnicodeBothWays) {
  EXPECT_EQ(AnsiByteOf(U'A'), 0x41);
  EXPECT_EQ(AnsiByteOf(U'\u20AC'), 0x80);  // euro sign
  EXPECT_EQ(AnsiByteOf(U'\u0152'), 0x8C);  // OE ligature
  EXPECT_EQ(AnsiByteOf(U'\u00E7'), 0xE7);
  EXPECT_EQ(AnsiByteOf(U'\u0081'), -1);    // the page leaves 0x81 undefined, so U+0081 has no byte
  EXPECT_EQ(AnsiByteOf(U'\u2192'), -1);
  EXPECT_EQ(AnsiByteOf(U'\uFFFD'), -1);
  EXPECT_EQ(AnsiByteOf(U'\U0001F600'), -1);
  EXPECT_EQ(AnsiCharOf(0x80), U'\u20AC');
  EXPECT_EQ(AnsiCharOf(0x81), U'\uFFFD');

  // Holds every defined byte from 1 to 255, skipping those that decode to U+FFFD because they have
  // no byte to return to.
  const std::string all = [] {
    std::string s;
    for (int b = 1; b < 256; ++b)
      if (AnsiCharOf(static_cast<unsigned char>(b)) != U'\uFFFD') s.push_back(static_cast<char>(b));
    return s;
  }();
  EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(all)), all);
  EXPECT_EQ(UnicodeToAnsi(U"a\u2192b"), "a?b");
  EXPECT_EQ(UnicodeToAnsi(U"a\u2192b", '_'), "a_b");
}

TEST(AnsiText, CaseFoldsLettersOfThePageOnly) {
  EXPECT_EQ(AnsiUpperCharOf(U'\u00E3'), U'\u00C3');
  EXPECT_EQ(AnsiUpperCharOf(U'\u00FF'), U'\u0178');
  EXPECT_EQ(AnsiLowerCharOf(U'\u0160'), U'\u0161');
  EXPECT_EQ(AnsiUpperCharOf(U'\u00DF'), U'\u00DF');
  EXPECT_EQ(AnsiUpperCharOf(U'\u0142'), U'\u0142');  // outside the page: unchanged
  EXPECT_EQ(AnsiUpperCharOf(U'1'), U'1');
}

}  // namespace
