// Table ids for server character set names and for the workstation's code page.
#include <gtest/gtest.h>

#include <string>

#include "mysql/client/charsets.h"
#include "mysql/client/workstation_code_page.h"

namespace {

// A name maps to the id of the first listed prefix it begins with, ignoring case; "latin" is too
// short to match, and " latin1" fails on its leading space.
TEST(CharsetIdFromName, MatchesTheFirstPrefixIgnoringCase) {
  struct Case {
    std::string name;
    int id;
  } cases[] = {
      {"latin1_swedish_ci", 1}, {"LATIN1_GENERAL_CS", 1}, {"Latin1", 1}, {"czech", 1},
      {"german1", 1},           {"latin2", 6},            {"latin2_czech_cs", 6},
      {"hungarian", 6},         {"croat", 6},             {"estonia", 8},
      {"latin5", 13},           {"latin5_turkish_ci", 13}, {"greek", 11},
      {"greek_general_ci", 11}, {"hebrew", 12},           {"danish", 2},
      {"swe7", 2},              {"win1250", 14},          {"cp1251_bulgarian_ci", 15},
      {"win1251", 15},          {"win1251ukr", 15},       {"cp1257", 21},
      {"koi8_ru", 43},          {"KOI8-RU", 43},          {"koi8-ukr", 43},
      // Not in the list: no conversion.
      {"utf8", 0},              {"utf8mb4_general_ci", 0}, {"", 0},
      {"latin", 0},             {"cp1250", 0},            {"koi8r", 0},
      {"binary", 0},            {" latin1", 0},
  };
  // The streamed name shows which case failed.
  for (const Case& c : cases) EXPECT_EQ(CharsetIdFromName(c.name), c.id) << c.name;
}

// Windows code pages 1250 to 1258 map to ids 14 to 22, so 1252 gives 16; every other value,
// including 1249, 1259 and negatives, gives 0.
TEST(CharsetIdFromCodePage, MapsTheWindowsCodePagesOnly) {
  for (int codePage = 1250; codePage <= 1258; ++codePage)
    EXPECT_EQ(CharsetIdFromCodePage(codePage), 14 + codePage - 1250) << codePage;
  for (int codePage : {0, 437, 850, 874, 1249, 1259, 28591, 65001, -1252})
    EXPECT_EQ(CharsetIdFromCodePage(codePage), 0) << codePage;
}

// The test machine's ANSI page is 1252 and its OEM page is 850; the call without an argument gives
// kCodePageWindows1252, which the formula above puts at 16.
TEST(CharsetIdFromCodePage, WorkstationIsWindows1252) {
  EXPECT_EQ(WorkstationAnsiCodePage(), 1252);
  EXPECT_EQ(WorkstationOemCodePage(), 850);
  EXPECT_EQ(CharsetIdFromCodePage(), kCodePageWindows1252);
}

}  // namespace
