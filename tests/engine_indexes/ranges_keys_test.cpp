// Key ranges, keys of records, key lookup among held rows, and clones, against the server.
#include <gtest/gtest.h>

#include "index_support.h"
#include "mysql/client/mysql_field.h"
#include "mysql/engine/key_lookup.h"

namespace {

using namespace idxtest;

// Fixture of 30 rows with ids 1 to 30 and unique codes k101 to k130, opened in primary order.
class Ranges : public curtest::ConnectedTest {
 protected:
  void SetUp() override {
    ConnectedTest::SetUp();
    if (!connection_) return;
    std::string values;
    for (int id = 1; id <= 30; ++id) {
      // This builds one VALUES list, for example "(1,'k101'),(2,'k102')". The comma goes before
      // every group except the first.
      values += (values.empty() ? "(" : ",(") + std::to_string(id) + ",'k" + std::to_string(100 + id) + "')";
    }
    RunSql(*connection_, {"DROP TABLE IF EXISTS idx_rng",
                          "CREATE TABLE idx_rng (id INT PRIMARY KEY, code VARCHAR(10), UNIQUE KEY u (code))",
                          "INSERT INTO idx_rng VALUES " + values});
    cursor_ = connection_->CreateTableCursor("idx_rng", "", 0, -1);
  }

  // A key buffer of the current index holding one integer.
  std::vector<std::uint8_t> IntKey(std::int32_t value) {
    std::vector<std::uint8_t> record(static_cast<std::size_t>(cursor_->RecordBufferSize()));
    cursor_->InitRecord(record.data());
    cursor_->PutField(1, record.data(), &value);
    std::vector<std::uint8_t> key(cursor_->CurrentIndex.KeyLen);
    // ExtractKey lays out the current index's key from the record. Its first byte is 1 for the
    // filled INT, as the first test checks.
    cursor_->ExtractKey(record.data(), key.data());
    // InitRecord made the local record current; later moves must not fill it.
    cursor_->CurrentRecord = nullptr;
    return key;
  }

  TNativeDataSet* cursor_ = nullptr;
};

TEST_F(Ranges, BoundsBecomeConditionsOfTheRerunSelect) {
  const auto low = IntKey(10), high = IntKey(20);
  EXPECT_EQ(low[0], 1);
  // The first argument true marks the bounds as key buffers. The bounds become where/and lines in
  // RangePart, and the select is rerun. The inclusive range 10 to 20 keeps 11 rows.
  cursor_->SetRange(true, 1, true, low.data(), 1, true, high.data());
  EXPECT_EQ(Lines(cursor_->RangePart), (std::vector<std::string>{"where `id`>=10", "and `id`<=20"}));
  EXPECT_EQ(cursor_->ExecutedText, "Select * from `idx_rng` where `id`>=10 and `id`<=20 ORDER BY  `id` ");
  EXPECT_EQ(cursor_->GetRecordCount(), 11);

  cursor_->SetRange(true, 1, false, low.data(), 1, false, high.data());
  // Excluding both bounds leaves ids 11 to 19, which is 9 rows.
  EXPECT_EQ(cursor_->GetRecordCount(), 9);

  // Only a low bound.
  cursor_->SetRange(true, 1, true, low.data(), 0, true, nullptr);
  // A zero high field count with a null buffer sets no upper bound, so ids 10 to 30 remain, which
  // is 21 rows.
  EXPECT_EQ(cursor_->GetRecordCount(), 21);

  // A bound without a value admits no row.
  std::vector<std::uint8_t> empty(cursor_->CurrentIndex.KeyLen, 0);
  cursor_->SetRange(true, 1, true, empty.data(), 1, true, high.data());
  EXPECT_EQ(Lines(cursor_->RangePart).front(), "WHERE 1=0");
  EXPECT_EQ(cursor_->GetRecordCount(), 0);

  // ResetRange clears the flag and reruns the select over all 30 rows.
  cursor_->ResetRange();
  EXPECT_FALSE(cursor_->RangeActive);
  EXPECT_EQ(cursor_->GetRecordCount(), 30);
}

TEST_F(Ranges, StringBoundsAreEscapedAndRecordBuffersServeAsBounds) {
  RunSql(*connection_, {"UPDATE idx_rng SET code = 'o''b' WHERE id = 5"});
  // Switching to u makes the range apply to code rather than id.
  cursor_->SwitchToIndex("u", 0);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(cursor_->RecordBufferSize()));
  cursor_->InitRecord(record.data());
  cursor_->PutField(2, record.data(), "o'b");
  // With false, the bounds are read from record buffers, and one record can serve as both. The
  // quote in the bound is escaped with a backslash in the generated condition.
  cursor_->SetRange(false, 1, true, record.data(), 1, true, record.data());
  EXPECT_EQ(Lines(cursor_->RangePart), (std::vector<std::string>{"where `code`>='o\\'b'", "and `code`<='o\\'b'"}));
  ASSERT_EQ(cursor_->GetRecordCount(), 1);
  EXPECT_EQ(ColumnTexts(*cursor_, 0), (std::vector<std::string>{"5"}));

  // A failing re-query takes the range away again and reports the failure.
  RunSql(*connection_, {"DROP TABLE idx_rng"});
  // After the table is dropped the rerun select fails. The error surfaces as engNativeError, and
  // the range is cleared.
  EXPECT_EQ(EngineCode([&] { cursor_->SetRange(false, 1, true, record.data(), 1, true, record.data()); }),
            engNativeError);
  EXPECT_FALSE(cursor_->RangeActive);
  EXPECT_EQ(cursor_->RangePart.Count(), 0);
}

// After the update, id 1 is Abcd, id 2 is xab, id 3 is aB and id 12 is 12. The search runs over
// the held rows in their held order.
TEST_F(Ranges, KeyLookupMatchesPrefixesIgnoringCaseOrWholeKeysWhenExact) {
  RunSql(*connection_, {"UPDATE idx_rng SET code = CASE id WHEN 1 THEN 'Abcd' WHEN 2 THEN 'xab' WHEN 3 THEN 'aB' "
                        "WHEN 12 THEN '12' ELSE code END"});
  cursor_->SwitchToIndex("u", 0);
  // Held rows in id order, while the code index stays current.
  cursor_->SetSortFieldNames("id");
  std::vector<std::uint8_t> record(static_cast<std::size_t>(cursor_->RecordBufferSize()));
  cursor_->InitRecord(record.data());
  // The search record must not be the one the positioning fills.
  cursor_->CurrentRecord = nullptr;
  cursor_->PutField(2, record.data(), "ab");
  // Returns the id of the row the lookup landed on, or the error code as text.
  const auto rowAfterLookup = [&](bool exact) -> std::string {
    const TEngineResult code = EngineCode([&] { cursor_->SetToKey(false, 1, exact, record.data()); });
    if (code != 0) return "error " + std::to_string(code);
    return cursor_->Result->ValueAt(0);
  };
  EXPECT_EQ(rowAfterLookup(false), "1");
  // A non-exact "ab" takes the first prefix match in id order, Abcd. An exact one needs the whole
  // value, aB, and xab never matches because it does not start with ab.
  EXPECT_EQ(rowAfterLookup(true), "3");
  cursor_->PutField(2, record.data(), "zz");
  EXPECT_EQ(rowAfterLookup(false), "error " + std::to_string(engRecordNotFound));

  // Integer keys compare whole numbers: 1 does not find 12.
  cursor_->SwitchToIndex("", 1);
  cursor_->SetSortFieldNames("id DESC");
  const auto key = IntKey(1);
  // In descending order, 12 comes before 1, but it is skipped because integers compare as whole
  // numbers.
  cursor_->SetToKey(true, 1, false, key.data());
  EXPECT_STREQ(cursor_->Result->ValueAt(0), "1");
}

TEST(KeyLookup, ComparesByColumnType) {
  const auto column = [](std::uint8_t type, std::uint32_t flags = 0) {
    TMysqlField field;
    field.type = type;
    field.flags = flags;
    return field;
  };
  struct Case {
    const char* search;
    const char* row;
    TMysqlField column;
    bool exact;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"AB", "ABCD", column(FIELD_TYPE_VAR_STRING), false, true},
      {"AB", "ABCD", column(FIELD_TYPE_VAR_STRING), true, false},
      {"AB", "AB", column(FIELD_TYPE_STRING), true, true},
      {"A%D", "ABCD", column(FIELD_TYPE_VAR_STRING), false, true},
      {"A?C", "ABCD", column(FIELD_TYPE_VAR_STRING), false, true},
      {"1", "12", column(FIELD_TYPE_LONG), false, false},
      {"12", "12", column(FIELD_TYPE_LONG), false, true},
      {"00", "0012", column(FIELD_TYPE_LONG, ZEROFILL_FLAG), false, true},
      {"1.5", "1.50", column(FIELD_TYPE_NEWDECIMAL), false, true},
      {"2024-01-05", "2024-01-05 10:00:00", column(FIELD_TYPE_DATETIME), false, true},
      {"2024", "2024", column(FIELD_TYPE_YEAR), false, false},
      {"Y", "Y", column(FIELD_TYPE_ENUM), false, false},
      {"A", "A", column(FIELD_TYPE_BLOB), false, false},
      {"", "", column(FIELD_TYPE_VAR_STRING), false, true},
  };
  for (const Case& c : cases) {
    // Non-exact string search matches prefixes, and % and ? act as wildcards there. Exact search
    // needs the whole value. LONG compares whole numbers unless ZEROFILL makes "00" a prefix of
    // "0012". NEWDECIMAL takes "1.5" as equal to "1.50", and a date matches the date part of a
    // datetime. YEAR, ENUM and BLOB match nothing in this table.
    EXPECT_EQ(CompareForLookup(c.search, c.row, c.column, c.exact), c.matches)
        << c.search << " / " << c.row << " type " << int(c.column.type);
  }
}

TEST(Clones, CloneFollowsItsLookupsAndCursorsCanBeLinedUp) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  RunSql(*connection, {"DROP TABLE IF EXISTS idx_cln", "CREATE TABLE idx_cln (id INT PRIMARY KEY, name VARCHAR(10))",
                       "INSERT INTO idx_cln VALUES (1,'a'),(2,'b'),(3,'c'),(4,'d')"});
  TNativeDataSet* source = connection->CreateTableCursor("idx_cln", "", 0, -1);
  TNativeDataSet* clone = source->CloneCursor();
  // The clone records its source as the linked cursor, and the source's lookups follow from that
  // link.
  EXPECT_EQ(clone->LinkedCursor, source);
  EXPECT_EQ(clone->GetRecordCount(), 4);

  // A lookup on the clone positions the cursor it came from as well.
  std::vector<std::uint8_t> record(static_cast<std::size_t>(clone->RecordBufferSize()));
  clone->InitRecord(record.data());
  clone->CurrentRecord = nullptr;
  const std::int32_t id = 3;
  clone->PutField(1, record.data(), &id);
  clone->SetToKey(false, 1, false, record.data());
  // RecNo is zero-based, so id 3 sits at position 2 in both cursors.
  EXPECT_EQ(clone->Result->RecNo(), 2);
  EXPECT_EQ(source->Result->RecNo(), 2);

  // Lining up: a plain cursor's position is copied, a clone's is not.
  TNativeDataSet* other = connection->CreateTableCursor("idx_cln", "", 0, -1);
  source->SetToRecordNumber(4);
  TNativeDataSet::SetToCursor(other, *source);
  // SetToRecordNumber counts from 1, so record 4 is RecNo 3. SetToCursor copies that position into
  // the plain cursor.
  EXPECT_EQ(other->Result->RecNo(), 3);
  clone->SetToRecordNumber(1);
  TNativeDataSet::SetToCursor(other, *clone);
  // The clone's position 1 is not copied, so other stays at 3.
  EXPECT_EQ(other->Result->RecNo(), 3);
  EXPECT_EQ(EngineCode([&] { TNativeDataSet::SetToCursor(nullptr, *source); }), engInvalidHandle);

  // Once the source is gone the clone's lookups stay its own.
  delete source;
  // With the source deleted, the clone still positions itself on id 3.
  clone->SetToKey(false, 1, false, record.data());
  EXPECT_EQ(clone->Result->RecNo(), 2);
}

}  // namespace
