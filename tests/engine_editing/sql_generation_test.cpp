// Boolean ENUM members, SET bit masks and quoted names as the edits write them.
#include <gtest/gtest.h>

#include "mysql/engine/sql_generation.h"

namespace {

TEST(SqlGeneration, BooleanEnumsWriteTheirOwnMembers) {
  struct Case {
    const char* members;
    bool value;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"Y,N", true, "y"}, {"Y,N", false, "n"}, {"n,y", false, "n"}, {"T,F", false, "f"}, {"f,t", true, "t"},
      // Lists outside the four pairs still write one of their own members.
      {"t,n", true, "t"}, {"t,n", false, "n"}, {"y,f", false, "f"},
      // Not a two-letter pair: the fixed letters.
      {"yes,no", true, "y"}, {"yes,no", false, "f"}, {"", true, "y"},
  };
  for (const Case& c : cases) EXPECT_EQ(BooleanMember(c.value, c.members), c.written) << c.members << " " << c.value;
}

TEST(SqlGeneration, SetValuesBecomeBitMasksOfTheirMembers) {
  EXPECT_EQ(SetBitMask("a,c", "a,b,c"), 5u);
  EXPECT_EQ(SetBitMask(" C , 'b' ", "a,b,c"), 6u);
  EXPECT_EQ(SetBitMask("x,a", "a,b,c"), 1u);
  EXPECT_EQ(SetBitMask("", "a,b,c"), 0u);
}

TEST(SqlGeneration, NamesAreBackquotedWithInnerBackquotesDoubled) {
  EXPECT_EQ(QuoteIdentifier("name"), "`name`");
  EXPECT_EQ(QuoteIdentifier("a`b"), "`a``b`");
}

}  // namespace
