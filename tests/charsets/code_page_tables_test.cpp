// The built-in tables against characters of the published mappings, and id lookup.
#include <gtest/gtest.h>

#include "mysql/client/charsets.h"

namespace {

// One expected table entry: the table id, a byte, and the code point that byte must decode to.
struct KnownCharacter {
  int id;
  int byte;
  char32_t codePoint;
};

// Characters that tell each table apart from its neighbours, plus the bytes with history.
const KnownCharacter kKnownCharacters[] = {
    {kCodePageIso8859_1, 0xE9, 0x00E9},    {kCodePageIso8859_1, 0x80, 0x0080},
    {kCodePageIso8859_10, 0xA1, 0x0104},   {kCodePageIso8859_13, 0xD0, 0x0160},
    {kCodePageIso8859_14, 0xA1, 0x1E02},   {kCodePageIso8859_15, 0xA4, 0x20AC},
    {kCodePageIso8859_2, 0xA9, 0x0160},    {kCodePageIso8859_3, 0xA5, 0xFFFD},
    {kCodePageIso8859_4, 0xA2, 0x0138},    {kCodePageIso8859_5, 0xB0, 0x0410},
    {kCodePageIso8859_6, 0xC7, 0x0627},    {kCodePageIso8859_6, 0xA1, 0xFFFD},
    // 1987 edition: no euro, drachma or ypogegrammeni.
    {kCodePageIso8859_7, 0xA4, 0xFFFD},    {kCodePageIso8859_7, 0xA5, 0xFFFD},
    {kCodePageIso8859_7, 0xAA, 0xFFFD},    {kCodePageIso8859_7, 0xA1, 0x2018},
    {kCodePageIso8859_7, 0xC1, 0x0391},    {kCodePageIso8859_7, 0xAE, 0xFFFD},
    {kCodePageIso8859_8, 0xE0, 0x05D0},    {kCodePageIso8859_8, 0xDF, 0x2017},
    {kCodePageIso8859_9, 0xF0, 0x011F},    {kCodePageWindows1250, 0x8A, 0x0160},
    {kCodePageWindows1250, 0x81, 0xFFFD},  {kCodePageWindows1251, 0xC0, 0x0410},
    {kCodePageWindows1251, 0x98, 0xFFFD},  {kCodePageWindows1252, 0x80, 0x20AC},
    {kCodePageWindows1252, 0x81, 0xFFFD},  {kCodePageWindows1252, 0x9F, 0x0178},
    {kCodePageWindows1253, 0xC1, 0x0391},  {kCodePageWindows1254, 0xD0, 0x011E},
    {kCodePageWindows1255, 0xE0, 0x05D0},  {kCodePageWindows1255, 0xCA, 0xFFFD},
    {kCodePageWindows1256, 0xC7, 0x0627},  {kCodePageWindows1257, 0xD0, 0x0160},
    {kCodePageWindows1258, 0xD2, 0x0309},  {kCodePageWindows1258, 0xC3, 0x0102},
    {kCodePageIbm424, 0x41, 0x05D0},       {kCodePageIbm424, 0xC1, 0x0041},
    {kCodePageIbm424, 0x70, 0xFFFD},       {kCodePageIbm437, 0x80, 0x00C7},
    {kCodePageIbm437, 0xC4, 0x2500},       {kCodePageIbm500, 0xC1, 0x0041},
    {kCodePageIbm500, 0x4A, 0x005B},       {kCodePageIbm737, 0x80, 0x0391},
    {kCodePageIbm775, 0x80, 0x0106},       {kCodePageIbm850, 0x82, 0x00E9},
    {kCodePageIbm850, 0xD5, 0x0131},       {kCodePageIbm852, 0x85, 0x016F},
    {kCodePageIbm855, 0x80, 0x0452},       {kCodePageIbm856, 0x80, 0x05D0},
    {kCodePageIbm856, 0x9B, 0xFFFD},       {kCodePageIbm857, 0x8D, 0x0131},
    {kCodePageIbm857, 0xD5, 0xFFFD},       {kCodePageIbm860, 0x84, 0x00E3},
    {kCodePageIbm861, 0x8B, 0x00D0},       {kCodePageIbm862, 0x80, 0x05D0},
    {kCodePageIbm863, 0x84, 0x00C2},       {kCodePageIbm864, 0xC1, 0xFE80},
    {kCodePageIbm864, 0xFF, 0xFFFD},       {kCodePageIbm865, 0x9B, 0x00F8},
    {kCodePageIbm866, 0x80, 0x0410},       {kCodePageIbm869, 0xA4, 0x0391},
    {kCodePageIbm869, 0x80, 0xFFFD},       {kCodePageWindows874, 0xA1, 0x0E01},
    {kCodePageWindows874, 0xDB, 0xFFFD},   {kCodePageIbm875, 0x41, 0x0391},
    {kCodePageIbm875, 0x3F, 0x001A},       {kCodePageIbm875, 0xDC, 0xFFFD},
    {kCodePageKoi8R, 0xC1, 0x0430},        {kCodePageKoi8R, 0xE1, 0x0410},
};

// Every listed id must have a table, and each byte must decode to the expected code point; entries
// of 0xFFFD check bytes the table leaves undefined.
TEST(CodePageTables, HoldThePublishedCharacters) {
  for (const KnownCharacter& known : kKnownCharacters) {
    const CodePageMap* table = CodePageTable(known.id);
    // Ids start at 1, so the name for id n is at n - 1.
    ASSERT_NE(table, nullptr) << kCodePageNames[known.id - 1];
    // Table entries fit in char16_t; widening to char32_t lets them be compared with the expected
    // code point and printed as a number.
    EXPECT_EQ(static_cast<char32_t>((*table)[known.byte]), known.codePoint)
        << kCodePageNames[known.id - 1] << " byte 0x" << std::hex << known.byte;
  }
}

// Every table except the three skipped ones decodes bytes 0 to 0x7F to the same value, which the
// conversion code relies on to copy the lower half unchanged.
TEST(CodePageTables, AsciiBasedTablesKeepTheLowerHalf) {
  for (int id = 1; id <= kCodePageTableCount; ++id) {
    if (id == kCodePageIbm424 || id == kCodePageIbm500 || id == kCodePageIbm875) continue;  // EBCDIC
    const CodePageMap& table = *CodePageTable(id);
    for (int byte = 0; byte < 0x80; ++byte) {
      if (id == kCodePageIbm864 && byte == 0x25) continue;  // IBM 864 has the Arabic percent sign here
      ASSERT_EQ(table[byte], byte) << kCodePageNames[id - 1] << " byte " << byte;
    }
  }
}

// The lookup keeps only the low seven bits of the id: 129 gives 1, 256 + 43 gives 43, -127 gives
// 1, and 128 gives 0, which has no table.
TEST(CodePageTables, LookUpByTheLowSevenBitsOfTheId) {
  struct Case {
    int id;
    int expectedId;  // 0: no table
  } cases[] = {
      {0, 0},   {1, 1},     {43, 43}, {44, 0},        {127, 0},  {128, 0},
      {129, 1}, {128 + 16, 16},       {256 + 43, 43}, {-1, 0},   {-127, 1},
  };
  for (const Case& c : cases) {
    // The expected pointer is the element of kCodePageMaps itself, so the lookup must return that
    // array element and not a copy.
    const CodePageMap* expected = c.expectedId ? &kCodePageMaps[c.expectedId - 1] : nullptr;
    EXPECT_EQ(CodePageTable(c.id), expected) << "id " << c.id;
  }
}

}  // namespace
