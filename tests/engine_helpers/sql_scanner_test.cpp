/*
 * Tests the SQL scanner. NextSQLToken reads one token from a position and classifies it using the
 * kind of the token before. TableNameFromSQL finds the first table after FROM and quotes it
 * according to server version. ScanAll chains NextSQLToken calls: it feeds each result back as the
 * previous kind and stops at End.
 */
#include "mysql/engine/sql_scanner.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace std::string_view_literals;
using K = TSQLTokenKind;
using Tokens = std::vector<std::pair<K, std::string>>;

// Scans to the end, passing each token's kind as the previous kind of the next scan.
Tokens ScanAll(std::string_view sql) {
  Tokens tokens;
  std::size_t position = 0;
  K previous = K::None;
  // The guard caps the scan at 100 tokens, so a scanner that never returns End fails the
  // comparison instead of looping forever.
  for (int guard = 0; guard < 100; ++guard) {
    std::string token;
    // NextSQLToken moves position past the token and writes the token's text into token.
    previous = NextSQLToken(sql, position, token, previous);
    tokens.emplace_back(previous, token);
    if (previous == K::End) break;
  }
  return tokens;
}

// From the first case: after select, t.a splits at the dot into TableName t and FieldName a.
// Backquoted and single-quoted text comes back as Value without its quotes, with '' turned into
// one quote. "is null" and "is not null" are single tokens, while a lone "is" before 5 is a Value.
// LIMIT is not a keyword and reads as a FieldName.
TEST(NextSQLToken, ClassifiesTheTokensOfStatements) {
  struct Case {
    std::string_view sql;
    Tokens tokens;
  } cases[] = {
      {"select distinct t.a, `b c`, 'x''y' from db.t1 where a is null and b is not null "
       "or c is 5",
       {{K::Select, "select"}, {K::Distinct, "distinct"}, {K::TableName, "t"},
        {K::FieldName, "a"}, {K::Value, "b c"}, {K::Value, "x'y"}, {K::From, "from"},
        {K::TableName, "db"}, {K::FieldName, "t1"}, {K::Where, "where"}, {K::FieldName, "a"},
        {K::IsNull, "is null"}, {K::And, "and"}, {K::FieldName, "b"},
        {K::IsNotNull, "is not null"}, {K::Or, "or"}, {K::FieldName, "c"}, {K::Value, "is"},
        {K::Number, "5"}, {K::End, ""}}},
      {"SELECT * FROM t GROUP BY a ORDER BY b DESC, c ASCENDING LIMIT 10",
       {{K::Select, "SELECT"}, {K::AllFields, "*"}, {K::From, "FROM"}, {K::TableName, "t"},
        {K::GroupBy, "GROUP BY"}, {K::FieldName, "a"}, {K::OrderBy, "ORDER BY"},
        {K::FieldName, "b"}, {K::Descending, "DESC"}, {K::FieldName, "c"},
        {K::Ascending, "ASCENDING"}, {K::FieldName, "LIMIT"}, {K::Number, "10"}, {K::End, ""}}},
      // Operators and numbers stand alone only at a token start; inside a word they are letters.
      {"= <> 3.14 a<=b x=1",
       {{K::Operator, "="}, {K::Operator, "<>"}, {K::Number, "3.14"}, {K::FieldName, "a<=b"},
        {K::FieldName, "x=1"}, {K::End, ""}}},
      {"/* note */ y // rest\nz /* open",
       {{K::Comment, "/* note "}, {K::FieldName, "y"}, {K::Comment, "// rest"},
        {K::FieldName, "z"}, {K::Comment, "/* open"}, {K::End, ""}}},
      {"ab/*c*/d a/b", {{K::Comment, "ab/*c"}, {K::FieldName, "d"}, {K::FieldName, "a/b"}, {K::End, ""}}},
      // Tabs belong to the token; an unmatched quote is an ordinary character.
      {"a\tb c it's", {{K::FieldName, "a\tb"}, {K::FieldName, "c"}, {K::FieldName, "it's"}, {K::End, ""}}},
      {"'db'.x \"q\"", {{K::TableName, "db"}, {K::FieldName, "x"}, {K::Value, "q"}, {K::End, ""}}},
      // Words that only count with their partner keep the position when it is missing.
      {"group x is not x order", {{K::FieldName, "group"}, {K::FieldName, "x"}, {K::Value, "is"},
        {K::FieldName, "not"}, {K::FieldName, "x"}, {K::FieldName, "order"}, {K::End, ""}}},
      {"create show insert update for join union having plan like",
       {{K::Create, "create"}, {K::Show, "show"}, {K::Insert, "insert"}, {K::Update, "update"},
        {K::For, "for"}, {K::Join, "join"}, {K::Union, "union"}, {K::Having, "having"},
        {K::Plan, "plan"}, {K::Like, "like"}, {K::End, ""}}},
      {"select substring(a, (2), ')') x, trim y", 
       {{K::Select, "select"}, {K::Function, "substring"}, {K::FieldName, "x"},
        {K::Function, "trim"}, {K::FieldName, "y"}, {K::End, ""}}},
      {"select extract(year", {{K::Select, "select"}, {K::Function, "extract"}, {K::End, ""}}},
      {"x\0y"sv, {{K::FieldName, "x"}, {K::End, ""}}},
      {"", {{K::End, ""}}},
      {" \r\n;,() ", {{K::End, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ScanAll(c.sql), c.tokens);
  }
}

// The previous kind alone decides the class: the same word after From is a TableName and after
// Where a FieldName.
TEST(NextSQLToken, NamesAfterFromAreTableNames) {
  std::size_t position = 0;
  std::string token;
  EXPECT_EQ(NextSQLToken("t1, t2", position, token, K::From), K::TableName);
  EXPECT_EQ(token, "t1");
  EXPECT_EQ(NextSQLToken("t1, t2", position, token, K::Where), K::FieldName);
  EXPECT_EQ(token, "t2");
}

// After a function name, the scanner stops on the closing parenthesis of its arguments, so
// position points at ')' and the next scan resumes after it.
TEST(NextSQLToken, FunctionArgumentsAreSkippedToTheirClosingParenthesis) {
  const std::string_view sql = "substring(name,1,3) from t";
  std::size_t position = 0;
  std::string token;
  EXPECT_EQ(NextSQLToken(sql, position, token, K::Select), K::Function);
  EXPECT_EQ(token, "substring");
  EXPECT_EQ(sql[position], ')');
}

// Version decides quoting: at 32307 and 50100 each part is wrapped in backquotes (db.t gives
// `db`.`t`), while at 32306 and 32200 the name comes back as written. Subqueries and function
// calls in the select list are passed over to reach the outer FROM. SHOW and INSERT statements, a
// subquery in FROM, a missing name, empty input and input cut by a NUL all give an empty string.
TEST(TableNameFromSQL, FindsTheFirstTableAfterFrom) {
  struct Case {
    std::string_view sql;
    int version;
    std::string table;
  } cases[] = {
      {"Select * from t1, t2", 50100, "`t1`"},
      {"Select * from t1, t2", 32200, "t1"},
      {"select * from t", 32306, "t"},
      {"select * from t", 32307, "`t`"},
      {"select * from `my table` where x=1", 50100, "`my table`"},
      {"select * from db.t", 50100, "`db`.`t`"},
      {"select * from db.t", 32200, "db.t"},
      {"select a from `db`.`t` where a = 1", 50100, "`db`.`t`"},
      {"select * from 'quoted'", 50100, "`quoted`"},
      {"SHOW INDEX FROM t", 50100, ""},
      {"INSERT INTO t (a, b) VALUES (1, 'x')", 50100, ""},
      {"select SUBSTRING(name,1,3) from t", 50100, "`t`"},
      {"select substring (name, 1, 3) from t", 50100, "`t`"},
      {"select trim(')') as x from t", 50100, "`t`"},
      {"select trim, x from t", 50100, "`t`"},
      {"select count(*) from t group by a order by b", 50100, "`t`"},
      {"select a.b, c from t join u on t.x = u.x", 50100, "`t`"},
      {"select a from t where b in (select c from u)", 50100, "`t`"},
      {"select id, (select v from side) as s from t", 50100, "`t`"},
      {"select (select max(v) from u where u.a = (select 1 from w)), b from t", 50100, "`t`"},
      {"select trim(x), (select substring(y, 1) from u) from t", 50100, "`t`"},
      {"select ((1)), x from t", 50100, "`t`"},
      {"SELECT *\r\nFROM\n  cadempresa\r\nWHERE codempresa = 1", 50100, "`cadempresa`"},
      {"select * from /* the branches */ cadempresa", 50100, "`cadempresa`"},
      {"select * from (select 1) x", 50100, ""},
      {"select * from", 50100, ""},
      {"select * from db.", 50100, "`db`"},
      {"select 1", 50100, ""},
      {"", 50100, ""},
      {"select 1\0 from t"sv, 50100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sql << " / " << c.version);
    EXPECT_EQ(TableNameFromSQL(c.sql, c.version), c.table);
  }
}

// 200000 "is" words, each making the scanner look for a partner word, still reach "from t". 100000
// open parentheses after a function name give an empty result instead of overflowing the stack.
TEST(TableNameFromSQL, LongRunsOfPeekingWordsDoNotExhaustTheStack) {
  std::string sql = "select ";
  for (int i = 0; i < 200000; ++i) sql += "is ";
  EXPECT_EQ(TableNameFromSQL(sql + "from t", 50100), "`t`");
  std::string skipped = "select substring(";
  skipped.append(100000, '(');
  EXPECT_EQ(TableNameFromSQL(skipped + " from t", 50100), "");
}

}  // namespace
