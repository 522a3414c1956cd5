// Edits under the server's NO_BACKSLASH_ESCAPES mode, where a backslash is an
// ordinary character: values holding quotes and backslashes arrive intact, and
// no value can end its literal and add a statement of its own.
#include <gtest/gtest.h>

#include "editing_support.h"

namespace {

using namespace edttest;

class EscapeMode : public curtest::ConnectedTest {
 protected:
  // Asks a second connection whether edt8_victim still exists: "show tables like" gives one row
  // per matching table, so any size but one means some value was run as a statement of its own.
  bool VictimExists() { return ReadBack(*srv_, "show tables like 'edt8_victim'").size() == 1; }
};

// Each ends its literal and runs a statement of its own when escaped with
// backslashes under this mode.
const std::vector<std::string> kHostile = {
    "'); DROP TABLE edt8_victim; -- ",
    "'; DROP TABLE edt8_victim; -- ",
    "\\'; DROP TABLE edt8_victim; -- ",
    "O'Brien \\ ends \\",
    "\\",
    "''\\''",
};

TEST_F(EscapeMode, QuotesAndBackslashesRoundTripAndNoValueAddsAStatement) {
  // The mode is switched last and only for this session, after the tables exist; latin1 keeps each
  // byte of the values a single character.
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt8_str", "DROP TABLE IF EXISTS edt8_victim",
                        "CREATE TABLE edt8_victim (n INT)",
                        "CREATE TABLE edt8_str (id INT PRIMARY KEY, s VARCHAR(60)) CHARACTER SET latin1",
                        "SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"});
  // After the SET the connection reports QuotesDoubled, the mode that SubstituteParams also takes
  // for writing literals.
  EXPECT_EQ(connection_->EscapeMode(), TEscapeMode::QuotesDoubled) << "the server's status bit is followed";
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt8_str", "", 0, -1);

  for (std::size_t k = 0; k < kHostile.size(); ++k) {
    SCOPED_TRACE(kHostile[k]);
    auto record = EmptyRecord(*cursor);
    SetRaw<std::int32_t>(*cursor, record, 1, static_cast<std::int32_t>(k + 1));
    // No value in kHostile holds a NUL, so c_str() hands PutField the whole text.
    cursor->PutField(2, record.data(), kHostile[k].c_str());
    ASSERT_NO_THROW(cursor->InsertRecord(0, record.data()));
    EXPECT_EQ(ReadBack(*srv_, "select s from edt8_str where id = " + std::to_string(k + 1)),
              (std::vector<std::string>{kHostile[k]}));
    ASSERT_TRUE(VictimExists());
  }

  // Updating each row to the next row's text, found by its old text.
  for (std::size_t k = 0; k < kHostile.size(); ++k) {
    SCOPED_TRACE(kHostile[k]);
    // Record numbers start at 1 here, while Result->RecNo() starts at 0 (CurrentRow adds 1), so
    // row k+1 holds id k+1.
    cursor->SetToRecordNumber(static_cast<std::int32_t>(k + 1));
    auto before = CurrentRow(*cursor);
    auto after = before;
    // The index wraps: the sixth row (k = 5) takes kHostile[0], so every row gets a text different
    // from its own.
    const std::string& next = kHostile[(k + 1) % kHostile.size()];
    cursor->PutField(2, after.data(), next.c_str());
    ASSERT_NO_THROW(cursor->ModifyRecord(before.data(), after.data()));
    EXPECT_EQ(ReadBack(*srv_, "select s from edt8_str where id = " + std::to_string(k + 1)),
              (std::vector<std::string>{next}));
    ASSERT_TRUE(VictimExists());
  }
  // Six rows still: no update added or removed a row.
  EXPECT_EQ(ReadBack(*srv_, "select count(*) from edt8_str"),
            (std::vector<std::string>{std::to_string(kHostile.size())}));
}

TEST_F(EscapeMode, KeylessRowsAreFoundAndDeletedByTheirTextUnderEitherMode) {
  // Each pass resets the mode to '' first, so the hand-escaped INSERT below always runs with
  // backslashes escaping; only then does the pass under test switch modes.
  for (const bool noBackslashEscapes : {true, false}) {
    SCOPED_TRACE(noBackslashEscapes);
    RunSql(*connection_, {"SET SESSION sql_mode = ''", "DROP TABLE IF EXISTS edt8_nokey",
                          "DROP TABLE IF EXISTS edt8_victim", "CREATE TABLE edt8_victim (n INT)",
                          "CREATE TABLE edt8_nokey (s VARCHAR(60) NOT NULL) CHARACTER SET latin1"});
    std::string values;
    for (const std::string& text : kHostile) {
      std::string literal;
      // Doubles each quote and each backslash, which is right only while backslashes escape, e.g.
      // "\\" (one backslash) becomes two inside the literal.
      for (char c : text) literal += c == '\'' ? "''" : c == '\\' ? "\\\\" : std::string(1, c);
      values += std::string(values.empty() ? "" : ",") + "('" + literal + "')";
    }
    RunSql(*connection_, {"INSERT INTO edt8_nokey VALUES " + values});
    // Switched only after the rows exist, so just the deletes run under NO_BACKSLASH_ESCAPES.
    if (noBackslashEscapes) RunSql(*connection_, {"SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"});
    EXPECT_EQ(connection_->EscapeMode(),
              noBackslashEscapes ? TEscapeMode::QuotesDoubled : TEscapeMode::Backslashes);

    TNativeDataSet* cursor = connection_->CreateTableCursor("edt8_nokey", "", 0, -1);
    // All six rows are read before any delete.
    ASSERT_EQ(cursor->GetRecordCount(), static_cast<std::int32_t>(kHostile.size()));
    for (std::size_t k = 0; k < kHostile.size(); ++k) {
      // Always row 1: each delete removes the front row, and with no key the row is matched by its
      // text, so the escape mode decides whether it is found.
      cursor->SetToRecordNumber(1);
      auto row = CurrentRow(*cursor);
      ASSERT_NO_THROW(cursor->DeleteRecord(row.data())) << k;
      // The six texts are distinct, so exactly one row matches each time.
      EXPECT_EQ(cursor->RowsAffected, 1) << k;
      ASSERT_TRUE(VictimExists()) << k;
    }
    EXPECT_EQ(ReadBack(*srv_, "select count(*) from edt8_nokey"), (std::vector<std::string>{"0"}));
  }
}

}  // namespace
