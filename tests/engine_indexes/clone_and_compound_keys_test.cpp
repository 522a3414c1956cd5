// Clones switched to another index than their source, and lookups and ranges over the
// leading columns of a two-column key, against the server.
#include <gtest/gtest.h>

#include "index_support.h"

namespace {

using namespace idxtest;

// A record of the cursor holding the given texts (field number, text), not the current one.
std::vector<std::uint8_t> RecordWith(TNativeDataSet& cursor, const std::vector<std::pair<int, std::string>>& texts) {
  // The buffer is sized by the cursor's own record layout, so field numbers index the same columns
  // as in the cursor.
  std::vector<std::uint8_t> record(static_cast<std::size_t>(cursor.RecordBufferSize()));
  cursor.InitRecord(record.data());
  // InitRecord makes this buffer the current record. Clearing it keeps a later SetToKey from
  // overwriting the search values with the row it finds.
  cursor.CurrentRecord = nullptr;
  for (const auto& [field, text] : texts) cursor.PutField(field, record.data(), text.c_str());
  return record;
}

// The source opens in primary order (ids 1 to 4 give codes d, c, a, b), while the clone is
// switched to the unique index u on code.
TEST(Clones, CloneOnAnotherIndexPositionsItsSourceByTheSourcesKey) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  RunSql(*connection, {"DROP TABLE IF EXISTS idx7_cln",
                       "CREATE TABLE idx7_cln (id INT PRIMARY KEY, code VARCHAR(10) NOT NULL, UNIQUE KEY u (code))",
                       "INSERT INTO idx7_cln VALUES (1,'d'),(2,'c'),(3,'a'),(4,'b')"});
  TNativeDataSet* source = connection->CreateTableCursor("idx7_cln", "", 0, -1);
  TNativeDataSet* clone = source->CloneCursor();
  clone->SwitchToIndex("u", 0);
  EXPECT_EQ(ColumnTexts(*clone, 1), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(ColumnTexts(*source, 1), (std::vector<std::string>{"d", "c", "a", "b"}));

  // The clone searches by code; its source then by code and id, in id order.
  auto record = RecordWith(*clone, {{2, "B"}});
  const std::int32_t four = 4;
  clone->PutField(1, record.data(), &four);
  // The clone matches one key column, code, without regard to case: "B" finds b at zero-based
  // position 1 of a, b, c, d. The linked source is positioned by the same record's id 4, the
  // fourth row in id order, position 3.
  clone->SetToKey(false, 1, true, record.data());
  EXPECT_EQ(clone->Result->RecNo(), 1);
  EXPECT_EQ(source->Result->RecNo(), 3);

  // A record whose id belongs to another row: the clone finds code b, its source nothing.
  const std::int32_t one = 1;
  clone->PutField(1, record.data(), &one);
  // The source is searched by code and id together. Code b with id 1 matches no row, so the call
  // reports engRecordNotFound and the source keeps its earlier position 3.
  EXPECT_EQ(EngineCode([&] { clone->SetToKey(false, 1, true, record.data()); }), engRecordNotFound);
  EXPECT_EQ(source->Result->RecNo(), 3);

  // A clone of a cursor opened on an index starts in that order.
  TNativeDataSet* byCode = connection->CreateTableCursor("idx7_cln", "u", 0, -1);
  TNativeDataSet* byCodeClone = byCode->CloneCursor();
  EXPECT_EQ(ColumnTexts(*byCodeClone, 1), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// Fixture over a two-column primary key (grp, name), with mixed-case values and a quote in o'b, to
// test prefix and case-insensitive lookups.
class CompoundKey : public curtest::ConnectedTest {
 protected:
  void SetUp() override {
    ConnectedTest::SetUp();
    // Without a connection there is nothing to create. The cursor is opened only after the rows
    // exist, so it holds all five of them.
    if (!connection_) return;
    RunSql(*connection_, {"DROP TABLE IF EXISTS idx7_cmp",
                          "CREATE TABLE idx7_cmp (grp VARCHAR(5) NOT NULL, name VARCHAR(10) NOT NULL, v INT,"
                          " PRIMARY KEY (grp, name))",
                          "INSERT INTO idx7_cmp VALUES ('a','Zed',1),('b','Anna',2),('b','ANDY',3),('B2','x',4),"
                          "('c','o''b',5)"});
    cursor_ = connection_->CreateTableCursor("idx7_cmp", "", 0, -1);
  }

  TNativeDataSet* cursor_ = nullptr;
};

TEST_F(CompoundKey, LookupsUseTheLeadingColumnsAsPrefixesOrWholeValuesInAnyCase) {
  // The server's primary order ignores case: a/Zed, b/ANDY, b/Anna, B2/x, c/o'b. That gives v as
  // 1, 3, 2, 4, 5.
  ASSERT_EQ(ColumnTexts(*cursor_, 2), (std::vector<std::string>{"1", "3", "2", "4", "5"}));
  const struct Case {
    int count;
    bool exact;
    const char* grp;
    const char* name;
    std::string v;  // of the row found, or "none"
  } cases[] = {
      {1, false, "B", "", "3"},      {1, true, "B", "", "3"},        {1, false, "b2", "", "4"},
      {1, true, "B2", "zz", "4"},    {2, false, "B", "ann", "2"},    {2, true, "b", "ann", "none"},
      {2, true, "B", "andy", "3"},   {2, false, "b", "", "3"},       {2, true, "C", "O'B", "5"},
      {1, false, "d", "", "none"},   {2, false, "A", "zed", "1"},
  };
  for (const Case& c : cases) {
    // The count gives how many leading key columns take part. A non-exact text is a
    // case-insensitive prefix: (2, false, B, ann) finds Anna, v 2. Exact requires the whole value,
    // so (2, true, b, ann) finds nothing, and an empty non-exact name matches any name.
    auto record = RecordWith(*cursor_, {{1, c.grp}, {2, c.name}});
    const TEngineResult code = EngineCode([&] { cursor_->SetToKey(false, c.count, c.exact, record.data()); });
    // Not-found maps to "none", any other nonzero code to an error text, and success to the found
    // row's v column.
    const std::string found = code == engRecordNotFound ? "none" : code ? "error " + std::to_string(code)
                                                                          : std::string(cursor_->Result->ValueAt(2));
    EXPECT_EQ(found, c.v) << c.count << " " << c.exact << " " << c.grp << "/" << c.name;
  }
}

TEST_F(CompoundKey, RangesOverTheLeadingColumnIncludeOrExcludeTheirBounds) {
  const struct Case {
    const char* low;
    bool lowInclusive;
    const char* high;
    bool highInclusive;
    std::vector<std::string> v;
  } cases[] = {
      {"a", true, "b", true, {"1", "3", "2"}},
      {"a", false, "b", true, {"3", "2"}},
      {"a", false, "b", false, {}},
      {"b", true, "c", false, {"3", "2", "4"}},
      {"b", false, "c", true, {"4", "5"}},
  };
  for (const Case& c : cases) {
    auto low = RecordWith(*cursor_, {{1, c.low}});
    auto high = RecordWith(*cursor_, {{1, c.high}});
    // Only the first key column is bounded. An inclusive high bound b keeps both b rows but not
    // B2, which sorts after b, and an excluded low bound a drops Zed.
    cursor_->SetRange(false, 1, c.lowInclusive, low.data(), 1, c.highInclusive, high.data());
    EXPECT_EQ(ColumnTexts(*cursor_, 2), c.v) << c.low << c.lowInclusive << " " << c.high << c.highInclusive;
  }
  // Dropping the range brings back all five rows.
  cursor_->ResetRange();
  EXPECT_EQ(cursor_->GetRecordCount(), 5);
}

}  // namespace
