#include "platform/text_case.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCase, FoldsAsciiAndWindows1252Letters) {
  // "São João ÿ œ" in Windows-1252, and its upper-case form.
  const std::string lower = "s\xE3o jo\xE3o \xFF \x9C \xF7 \xDF 1";
  const std::string upper = "S\xC3O JO\xC3O \x9F \x8C \xF7 \xDF 1";
  EXPECT_EQ(AnsiUpperCase(lower), upper);
  EXPECT_EQ(AnsiLowerCase(upper), lower);
  EXPECT_TRUE(SameText(lower, upper));
  EXPECT_FALSE(SameText("abc", "abd"));
  EXPECT_FALSE(SameText("abc", "ab"));
}

}  // namespace
