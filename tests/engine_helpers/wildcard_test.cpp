/*
 * Tests WildcardMatch, which matches a whole value against a pattern in which % stands for any run
 * of characters and ? for exactly one, with an option to ignore case. The table checks that both
 * ends are anchored, that a run retries after a later failure, empty values and patterns, and that
 * Windows-1252 accented letters fold when case is ignored. A second test passes other wildcard
 * characters as the last two arguments.
 */
#include "mysql/engine/wildcard.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardMatch, MatchesRunsAndSingleCharacters) {
  struct Case {
    const char* value;
    const char* pattern;
    bool caseSensitive;
    bool matches;
  } cases[] = {
      {"abc", "abc%", true, true},
      {"abc", "a?c", true, true},
      {"abab", "%b", true, true},
      {"ab", "abc%", true, false},
      {"abc", "abc", true, true},
      {"abc", "ab", true, false},
      {"ab", "abc", true, false},
      {"", "", true, true},
      {"", "%", true, true},
      {"", "?", true, false},
      {"a", "", true, false},
      {"abc", "%", true, true},
      {"abc", "%%c", true, true},
      {"abcbd", "a%b?", true, true},   // the first b fails, the % retries further on
      {"abcbdx", "a%b?", true, false},
      {"mississippi", "m%iss%ppi", true, true},
      {"mississippi", "m%iss%pi%x", true, false},
      {"abc", "A%", true, false},
      {"abc", "A%", false, true},
      {"S\xE3o Paulo", "s\xC3O%", false, true},  // Windows-1252 accents fold too
      {"S\xE3o Paulo", "s\xC3O%", true, false},
      {"a%c", "a%c", true, true},
      {"12.5", "12%", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " ~ " << c.pattern << " cs=" << c.caseSensitive);
    EXPECT_EQ(WildcardMatch(c.value, c.pattern, c.caseSensitive), c.matches);
  }
}

TEST(WildcardMatch, TakesOtherWildcardCharacters) {
  EXPECT_TRUE(WildcardMatch("abc", "a*", true, '*', '_'));
  EXPECT_TRUE(WildcardMatch("abc", "_b_", true, '*', '_'));
  // With * and _ as the wildcards, % is an ordinary character, so "a%" would need a literal %
  // after the a and fails on "abc".
  EXPECT_FALSE(WildcardMatch("abc", "a%", true, '*', '_'));
}

}  // namespace
