// Filter texts compiled into expression blocks and evaluated by the engine's record filters
// on real rows, against the server's own WHERE on the same rows; and texts the compiler
// refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/filter_compiler.h"
#include "platform/text_case.h"
#include "tests/engine_cursor/cursor_support.h"

namespace {

using namespace curtest;

// The fields of an engine cursor as the compiler sees them.
TFilterFieldLookup FieldsOf(TNativeDataSet& cursor) {
  // The lambda keeps a reference to the cursor, so the cursor must outlive the lookup. It scans
  // positions 1 to FieldCount, compares names without regard to case, and returns the 1-based
  // position together with the cursor's own field type cast to the filter type enum. A name that
  // matches no field gives nullopt.
  return [&cursor](std::string_view name) -> std::optional<TFilterFieldRef> {
    for (int k = 1; k <= cursor.FieldCount(); ++k) {
      const TmySQLField& field = cursor.FieldAt(k);
      if (SameText(field.FieldName(), name)) {
        return TFilterFieldRef{static_cast<std::uint16_t>(k), static_cast<TFilterDataType>(field.FieldType())};
      }
    }
    return std::nullopt;
  };
}

class FilterCompiler : public curtest::ConnectedTest {
 protected:
  void SetUp() override {
    ConnectedTest::SetUp();
    // Without a connection the setup stops here, so cursor_ stays null and record_ stays empty.
    if (!connection_) return;
    // The rows put NULL into a different column in each of rows 2, 3 and 7, and spell "ana" in
    // different cases in rows 1, 2, 4 and 5. The case and partial-compare test depends on that
    // spread, and the latin1 table has a case-insensitive default collation, which is why the
    // server-side texts add "binary".
    RunSql(*connection_,
           {"DROP TABLE IF EXISTS fc_rows",
            "CREATE TABLE fc_rows (id INT PRIMARY KEY, name VARCHAR(20), qty INT, price DOUBLE, born DATE,"
            " seen DATETIME, `first name` VARCHAR(10), flag ENUM('Y','N')) CHARACTER SET latin1",
            "INSERT INTO fc_rows VALUES"
            " (1,'Ana',3,1.5,'1990-05-01','2024-01-01 10:00:00','a','Y'),"
            " (2,'anabel',8,NULL,'2001-12-31','2024-02-01 00:00:00','b','N'),"
            " (3,'Bia',NULL,2.25,NULL,NULL,NULL,'N'),"
            " (4,'mariana',0,10,'1899-12-30','1950-06-15 12:30:00','ana','Y'),"
            " (5,'ANA',5,-1,'2024-02-29','2024-02-29 23:59:59','','N'),"
            " (6,'O''Brien',12,0.5,'2010-10-10','2010-10-10 10:10:10','o','Y'),"
            " (7,NULL,7,7,'2020-01-01','2020-01-01 00:00:00','x','N')"});
    // One table cursor and one record buffer sized by NewRecord serve every case; each fetch
    // overwrites the buffer.
    cursor_ = connection_->CreateTableCursor("fc_rows", "", 0, -1);
    record_ = NewRecord(*cursor_);
  }

  // Compiles the text against the cursor's fields, installs and activates the block as a filter,
  // walks the table from the start and collects field 1 (id) of each row the filter lets through.
  // It drops the filter at the end so the next case starts unfiltered. Comparing this list with
  // ServerIds also needs the table cursor to return rows in id order.
  std::vector<std::int32_t> FilteredIds(const std::string& text, TFilterOptions options) {
    const std::vector<std::uint8_t> block = CompileFilter(text, options, FieldsOf(*cursor_));
    // The engine gets a pointer into the local block, which stays alive until DropFilter has run.
    TmySQLFilter* filter = cursor_->AddFilter(nullptr, nullptr, block.data());
    cursor_->ActivateFilter(filter);
    std::vector<std::int32_t> ids;
    cursor_->SetToBegin();
    // The loop continues while the fetch yields 0; the first non-zero code, whether end of table
    // or an error, ends it.
    while (EngineCode([&] { cursor_->GetNextRecord(0, record_.data(), nullptr); }) == 0) {
      ids.push_back(Raw<std::int32_t>(*cursor_, record_, 1));
    }
    cursor_->DropFilter(filter);
    return ids;
  }

  // The where text is joined into the SQL unescaped; only the fixed case strings reach it.
  std::vector<std::int32_t> ServerIds(const std::string& where) {
    auto cursor = connection_->CreateStatementCursor();
    cursor->SetStatementText("select id from fc_rows where " + where + " order by id");
    cursor->Open();
    std::vector<std::int32_t> ids;
    // The server returns ids as text, so each is parsed with stoi.
    for (const TMysqlRow& row : cursor->Result->RowList()) ids.push_back(std::stoi(row.ValueAt(0)));
    return ids;
  }

  TNativeDataSet* cursor_ = nullptr;
  std::vector<std::uint8_t> record_;
};

// Each filter is checked against the server's answer instead of a fixed list. "= NULL" is expected
// to act as IS NULL, and the ENUM flag as a boolean with 'Y' as true. For example, "name = 'Ana'"
// must keep only row 1, because the server-side "binary" stops 'ANA' in row 5 from matching, and
// "NOT flag" keeps rows 2, 3, 5 and 7.
TEST_F(FilterCompiler, EachOperatorKeepsTheRowsTheServersWhereKeeps) {
  // The filter text, then the same condition as the server writes it.
  const struct Case {
    std::string filter;
    std::string where;
  } cases[] = {
      {"qty = 5", "qty = 5"},
      {"qty <> 5", "qty <> 5"},
      {"qty != 5", "qty <> 5"},
      {"qty > 3", "qty > 3"},
      {"qty >= 3", "qty >= 3"},
      {"qty < 3", "qty < 3"},
      {"qty <= 3", "qty <= 3"},
      {"price > 1.75", "price > 1.75"},
      {"price = -1", "price = -1"},
      {"price < -.5", "price < -.5"},
      {"qty + 1 = 6", "qty + 1 = 6"},
      {"qty - 1 = 4", "qty - 1 = 4"},
      {"qty * 2 = 16", "qty * 2 = 16"},
      {"qty / 2 = 4", "qty / 2 = 4"},
      {"qty mod 4 = 0", "qty mod 4 = 0"},
      {"-qty = -7", "-qty = -7"},
      {"qty + price * 2 > 10", "qty + price * 2 > 10"},
      {"(qty + price) * 2 > 10", "(qty + price) * 2 > 10"},
      {"name = 'Ana'", "binary name = 'Ana'"},
      {"name = 'O''Brien'", "name = 'O''Brien'"},
      {"name <> 'Ana'", "binary name <> 'Ana'"},
      {"name > 'B'", "binary name > 'B'"},
      {"name IS NULL", "name IS NULL"},
      {"name IS NOT NULL", "name IS NOT NULL"},
      {"name = NULL", "name IS NULL"},
      {"price <> NULL", "price IS NOT NULL"},
      {"qty IN (3, 5, 99)", "qty IN (3, 5, 99)"},
      {"NOT qty IN (3, 5)", "NOT qty IN (3, 5)"},
      {"qty NOT IN (3, 5)", "qty NOT IN (3, 5)"},
      {"name IN ('Ana', 'Bia')", "binary name IN ('Ana', 'Bia')"},
      {"name LIKE 'ana%'", "binary name LIKE 'ana%'"},
      {"name LIKE '%an%'", "binary name LIKE '%an%'"},
      {"name NOT LIKE '%an%'", "binary name NOT LIKE '%an%'"},
      {"UPPER(name) = 'ANA'", "upper(name) = 'ANA'"},
      {"LOWER(name) LIKE 'ana%'", "lower(name) LIKE 'ana%'"},
      {"qty > 2 AND price > 1", "qty > 2 AND price > 1"},
      {"qty > 7 OR price > 5", "qty > 7 OR price > 5"},
      {"NOT (qty > 2)", "NOT (qty > 2)"},
      {"qty > 2 AND (name = 'Ana' OR name = 'ANA')", "qty > 2 AND (binary name = 'Ana' OR binary name = 'ANA')"},
      {"qty = 3 OR qty = 5 AND price < 0", "qty = 3 OR qty = 5 AND price < 0"},
      {"[first name] = 'ana'", "`first name` = 'ana'"},
      {"[first name] = ''", "`first name` = ''"},
      {"born = '2024-02-29'", "born = '2024-02-29'"},
      {"born >= '01/01/2001'", "born >= '2001-01-01'"},
      {"born < '1900-01-01'", "born < '1900-01-01'"},
      {"seen > '2024-01-01 10:00'", "seen > '2024-01-01 10:00'"},
      {"seen = '2024-02-29 23:59:59'", "seen = '2024-02-29 23:59:59'"},
      {"born IN ('1990-05-01', '2020-01-01')", "born IN ('1990-05-01', '2020-01-01')"},
      {"flag = TRUE", "flag = 'Y'"},
      {"flag", "flag = 'Y'"},
      {"NOT flag", "flag = 'N'"},
  };
  for (const Case& c : cases) {
    // Tags any failure with the filter text, since all cases run in one test.
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(FilteredIds(c.filter, {}), ServerIds(c.where));
  }
}

// The expected ids are written out here. Take "name = 'ana*'" with no options: the trailing star
// makes a prefix compare that is case sensitive, so only 'anabel' (row 2) passes, not 'mariana'.
// foCaseInsensitive adds rows 1 and 5, and foNoPartialCompare makes the star literal, so no row
// matches. "name <> 'ana'" leaves out row 7, whose name is NULL, yet "name = '*'" keeps all seven
// rows.
TEST_F(FilterCompiler, CaseAndPartialCompareFollowTheOptions) {
  const struct Case {
    std::string filter;
    TFilterOptions options;
    std::vector<std::int32_t> ids;
  } cases[] = {
      {"name = 'ana'", {}, {}},
      {"name = 'ana'", {foCaseInsensitive}, {1, 5}},
      {"name <> 'ana'", {foCaseInsensitive}, {2, 3, 4, 6}},
      {"name = 'ana*'", {}, {2}},
      {"name = 'ana*'", {foCaseInsensitive}, {1, 2, 5}},
      {"name = 'ana*'", {foNoPartialCompare}, {}},
      {"name = 'Ana*'", {foNoPartialCompare}, {}},
      {"name = 'ana*'", {foCaseInsensitive, foNoPartialCompare}, {}},
      {"'ana*' = name", {foCaseInsensitive}, {1, 2, 5}},
      {"name = '*'", {}, {1, 2, 3, 4, 5, 6, 7}},
      {"name LIKE 'ana%'", {foCaseInsensitive}, {1, 2, 5}},
      {"name LIKE 'ana?'", {}, {}},
      {"name LIKE 'B?a'", {}, {3}},
      {"name > 'b'", {foCaseInsensitive}, {3, 4, 6}},
      {"[first name] = 'A'", {foCaseInsensitive}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(FilteredIds(c.filter, c.options), c.ids);
  }
}

// This test uses a fixed three-field lookup, so it needs no server. Positions are 1-based: in
// "name = 'x" position 8 is the opening quote, and an empty or too-short text points one past its
// end (4 for three spaces, 7 for "name ="). For the 300 parentheses the refusal points at position
// 67, inside the opening run, not at the end of the text.
TEST(FilterCompilerErrors, TextItCannotReadIsRefusedWithWhereAndWhy) {
  const TFilterFieldLookup fields = [](std::string_view name) -> std::optional<TFilterFieldRef> {
    if (SameText(name, "name")) return TFilterFieldRef{1, fdtString};
    if (SameText(name, "born")) return TFilterFieldRef{2, fdtDate};
    if (SameText(name, "qty")) return TFilterFieldRef{3, fdtInt32};
    return std::nullopt;
  };
  const struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "Invalid filter expression at position 1: the expression is empty"},
      {"   ", "Invalid filter expression at position 4: the expression is empty"},
      {"nome = 'x'", "Invalid filter expression at position 1: field 'nome' not found"},
      {"name = 'x", "Invalid filter expression at position 8: text without its closing quote"},
      {"name = 'x' qty", "Invalid filter expression at position 12: unexpected 'qty'"},
      {"(name = 'x'", "Invalid filter expression at position 12: ')' expected at the end"},
      {"name =", "Invalid filter expression at position 7: the expression ends too early"},
      {"[name = 'x'", "Invalid filter expression at position 1: field name without its closing ']'"},
      {"born = '2024-02-30'", "Invalid filter expression at position 8: '2024-02-30' is no valid date or time"},
      {"born = 'tomorrow'", "Invalid filter expression at position 8: 'tomorrow' is no valid date or time"},
      {"name ; 1", "Invalid filter expression at position 6: unexpected character ';'"},
      {"name IS 'x'", "Invalid filter expression at position 9: NULL expected after IS"},
      {"name NOT = 'x'", "Invalid filter expression at position 10: LIKE or IN expected after NOT"},
      {"qty IN 1, 2", "Invalid filter expression at position 8: '(' expected"},
      {"qty = 1e999", "Invalid filter expression at position 7: '1e999' is no number"},
      {"name AND", "Invalid filter expression at position 9: the expression ends too early"},
      {"- 'x' = 1", "Invalid filter expression at position 1: '-' before a value that is no number"},
      {std::string(300, '(') + "qty = 1" + std::string(300, ')'),
       "Invalid filter expression at position 67: nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each text must throw EDatabaseError; a normal return records a failure, and any other
    // exception type escapes and fails the test.
    try {
      CompileFilter(c.text, {}, fields);
      ADD_FAILURE() << "compiled";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Long but readable texts compile until the block no longer fits its 16-bit sizes.
  std::string many = "qty = 0";
  // 500 OR terms must still compile.
  for (int i = 1; i < 500; ++i) many += " OR qty = " + std::to_string(i);
  EXPECT_NO_THROW(CompileFilter(many, {}, fields));
  std::string tooMany = "qty = 0";
  // Ten times as many terms must be refused with a message that gives no position.
  for (int i = 1; i < 5000; ++i) tooMany += " OR qty = " + std::to_string(i);
  try {
    CompileFilter(tooMany, {}, fields);
    ADD_FAILURE() << "compiled";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "Filter expression is too long");
  }
}

}  // namespace
