/*
 * Tests NextTextToken, which takes the next token off the front of a std::string or
 * std::string_view and shortens that text in place. A helper drains a whole text by calling it
 * until the text is empty. A table then checks how words, single punctuation characters, line
 * breaks and quoted strings with escapes are split. A second test follows what is left of the text
 * after each call.
 */
#include "mysql/engine/text_tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each call shortens the text, so the loop ends. A text of blanks only yields one empty token and
// is emptied, as the last case of the table shows.
std::vector<std::string> Tokenize(std::string text) {
  std::vector<std::string> tokens;
  while (!text.empty()) tokens.push_back(NextTextToken(text));
  return tokens;
}

TEST(NextTextToken, SplitsWordsQuotesAndPunctuation) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"select * from t where id = :id",
       {"select", "*", "from", "t", "where", "id", "=", ":", "id"}},
      {"  \t a", {"a"}},
      {"a\r\nb", {"a", "\r", "\n", "b"}},
      {"x>=:p1,:[my param]", {"x", ">", "=", ":", "p1", ",", ":", "[", "my", "param", "]"}},
      {"@`\\.;+-<>/*%^=()[]|&~#${}!?", {"@", "`", "\\", ".", ";", "+", "-", "<", ">", "/", "*",
                                         "%", "^", "=", "(", ")", "[", "]", "|", "&", "~", "#",
                                         "$", "{", "}", "!", "?"}},
      // Quoted tokens keep their quotes; a quote that belongs to the text is escaped.
      {"name='O\\'Brien' and x=\"a:b\"", {"name", "=", "'O\\'Brien'", "and", "x", "=", "\"a:b\""}},
      {"'it''s'", {"'it'", "'s'"}},
      {"'C:\\\\' and id = :id", {"'C:\\\\'", "and", "id", "=", ":", "id"}},
      {"x = 'open", {"x", "=", "'open"}},
      {"abc'def'", {"abc", "'def'"}},
      // A tab ends a word, so the parameter name stays clean.
      {"where id = :id\tand x", {"where", "id", "=", ":", "id", "and", "x"}},
      {"   ", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tokenize(c.text), c.tokens);
  }
}

// Blanks before a token are dropped with it, but blanks after it stay for the next call.
TEST(NextTextToken, RemovesTheTokenAndTheBlanksBeforeIt) {
  std::string text = "  :name rest";
  EXPECT_EQ(NextTextToken(text), ":");
  EXPECT_EQ(text, "name rest");
  EXPECT_EQ(NextTextToken(text), "name");
  EXPECT_EQ(text, " rest");

  // The string_view form works the same way on the view. Once the view is empty, another call
  // returns an empty token.
  std::string_view view = "a  'b c'";
  EXPECT_EQ(NextTextToken(view), "a");
  EXPECT_EQ(NextTextToken(view), "'b c'");
  EXPECT_TRUE(view.empty());
  EXPECT_EQ(NextTextToken(view), "");
}

}  // namespace
