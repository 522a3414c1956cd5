// How a query's text is prepared: comments removed by form, parameter markers found and
// replaced, quoted text left alone by both.
#include <gtest/gtest.h>

#include "mysql/components/query_comments.h"
#include "platform/data/param_parser.h"

namespace {

constexpr TmySQLQueryProcessComments kMinus = ProcessCommentBit(qpcMinusMinus);
constexpr TmySQLQueryProcessComments kSharp = ProcessCommentBit(qpcSharp);
constexpr TmySQLQueryProcessComments kSlash = ProcessCommentBit(qpcSlashAsterisk);

TEST(RemoveComments, RemovesTheChosenFormsOutsideQuotedText) {
  static_assert(kDefaultProcessComments == 5);
  struct Case {
    std::string text;
    TmySQLQueryProcessComments forms;
    std::string expected;
  } cases[] = {
      // A line comment goes to the end of its line; the line break stays.
      {"select a -- the name\nfrom t", kDefaultProcessComments, "select a \nfrom t"},
      {"select a -- x\r\nfrom t -- y", kDefaultProcessComments, "select a \r\nfrom t "},
      {"select a --x\nfrom t", kDefaultProcessComments, "select a --x\nfrom t"},
      // Only the first block comment goes; a second one stays.
      {"select /* one */ a /* two */ from t", kDefaultProcessComments, "select  a /* two */ from t"},
      {"select /* over\ntwo lines */ a from t", kDefaultProcessComments, "select  a from t"},
      // A "/*!" comment first means no block comment is removed at all.
      {"select /*! STRAIGHT_JOIN */ a /* two */ from t", kDefaultProcessComments,
       "select /*! STRAIGHT_JOIN */ a /* two */ from t"},
      // An unclosed comment is left for the server to refuse.
      {"select a /* open", kDefaultProcessComments, "select a /* open"},
      // "#" comments only with their form.
      {"select a # note\nfrom t", kDefaultProcessComments, "select a # note\nfrom t"},
      {"select a # note\nfrom t", kSharp, "select a \nfrom t"},
      {"select a -- x\nfrom t /* y */", kSharp, "select a -- x\nfrom t /* y */"},
      {"select a -- x\nfrom t /* y */", 0, "select a -- x\nfrom t /* y */"},
      {"select a /* y */ -- x", kSlash, "select a  -- x"},
      {"select a /* y */ -- x", kMinus, "select a /* y */ "},
      // Markers inside quoted text are text: nothing after them may be cut.
      {"delete from t where a='x/*' and id=5 and b='*/'", kDefaultProcessComments,
       "delete from t where a='x/*' and id=5 and b='*/'"},
      {"select 'a -- b', c from t", kDefaultProcessComments, "select 'a -- b', c from t"},
      {"select \"a -- b\", `c -- d` from t -- e", kDefaultProcessComments, "select \"a -- b\", `c -- d` from t "},
      {"select 'x#y' from t # z", kSharp | kDefaultProcessComments, "select 'x#y' from t "},
      {"select 'it\\'s -- here' from t", kDefaultProcessComments, "select 'it\\'s -- here' from t"},
      {"select 'it''s -- here' from t", kDefaultProcessComments, "select 'it''s -- here' from t"},
      // A quote inside a comment opens no quoted text.
      {"select a -- don't\nfrom t -- x", kDefaultProcessComments, "select a \nfrom t "},
      {"select a /* it's */ from t -- x", kDefaultProcessComments, "select a  from t "},
      // An unclosed quote runs to the end.
      {"select 'open -- x", kDefaultProcessComments, "select 'open -- x"},
      {"", kDefaultProcessComments, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RemoveComments(c.text, c.forms), c.expected);
  }
}

TEST(ParseSQLParams, ReplacesMarkersAndListsTheirNames) {
  using Names = std::vector<std::string>;
  struct Case {
    std::string text;
    std::string expected;
    Names names;
  } cases[] = {
      {"select * from t where a = :a and b = :b", "select * from t where a = ? and b = ?", {"a", "b"}},
      {"insert into t values (:x,:y)", "insert into t values (?,?)", {"x", "y"}},
      {"select :a, :a from t", "select ?, ? from t", {"a", "a"}},
      {"where a=:a;", "where a=?;", {"a"}},
      {"where a=:a\r\nand b=:b\n", "where a=?\r\nand b=?\n", {"a", "b"}},
      // A tab does not end a name: the second marker becomes part of the first name.
      {"values (:a\t:b)", "values (?)", {"a\t:b"}},
      // "::" outside quotes is one colon and makes no parameter; inside quotes it stays.
      {"select a::b, '::' from t", "select a:b, '::' from t", {}},
      // Markers inside quoted text are text.
      {"select ':a', \":b\", `:c` from t where d = :d", "select ':a', \":b\", `:c` from t where d = ?", {"d"}},
      {"select 'it\\'s :a' from t where b = :b", "select 'it\\'s :a' from t where b = ?", {"b"}},
      {"select 'it''s :a', :b", "select 'it''s :a', ?", {"b"}},
      {"select 'a \" :b' from t", "select 'a \" :b' from t", {}},
      // A comment left in the text is not a literal: its markers are markers.
      {"select 1 /* :c */", "select 1 /* ? */", {"c"}},
      // Quoted names may hold delimiters; a leading quote and its partner go.
      {"where a = :\"my name\" and b = :'x,y'", "where a = ? and b = ?", {"my name", "x,y"}},
      {"where a = :[b c]", "where a = ? c]", {"[b"}},
      {"where a = :ab'c d'e", "where a = ?", {"ab'c d'e"}},
      {"where a = :\"open", "where a = ?", {"open"}},
      // A colon before a delimiter or at the end is plain text.
      {"select ': ' , a: from t where x = :", "select ': ' , a: from t where x = :", {}},
      {"set @a := 1", "set @a ? 1", {"="}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TParsedSQL parsed = ParseSQLParams(c.text);
    EXPECT_EQ(parsed.Text, c.expected);
    EXPECT_EQ(parsed.ParamNames, c.names);
  }
}

}  // namespace
