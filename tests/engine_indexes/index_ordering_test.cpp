// Index discovery, index descriptors and ordering by an index, against the server.
#include <gtest/gtest.h>

#include "index_support.h"
#include "mysql/engine/index_descriptors.h"
#include "unpacked.h"

namespace {

using namespace idxtest;

TEST(IndexOrdering, PrimaryAndUniqueIndexesAreListedAndTheTableOpensOrderedByThePrimary) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  RunSql(*connection, {"DROP TABLE IF EXISTS idx_pu",
                       "CREATE TABLE idx_pu (id INT NOT NULL, code VARCHAR(10), name VARCHAR(20),"
                       " PRIMARY KEY (id), UNIQUE KEY u (code), KEY by_name (name DESC, id))",
                       "INSERT INTO idx_pu VALUES (3,'c','x'),(1,'b','z'),(2,'a','y')"});
  // An empty index name opens the table in primary order, which shows in the generated select.
  TNativeDataSet* cursor = connection->CreateTableCursor("idx_pu", "", 0, -1);
  EXPECT_EQ(cursor->ExecutedText, "Select * from `idx_pu` ORDER BY  `id` ");
  EXPECT_EQ(ColumnTexts(*cursor, 0), (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_EQ(cursor->IndexCount(), 3);

  TIndexDescriptor d{};
  cursor->GetIndexDescriptor(1, d);
  EXPECT_STREQ(d.Name, "");
  EXPECT_EQ(testsupport::Unpacked(d.IndexNumber), 1);
  // Flags that are set read as 0xFFFF, and cleared ones as 0.
  EXPECT_EQ(testsupport::Unpacked(d.Primary), 0xFFFF);
  EXPECT_EQ(testsupport::Unpacked(d.Unique), 0xFFFF);
  EXPECT_EQ(testsupport::Unpacked(d.Descending), 0);
  EXPECT_EQ(testsupport::Unpacked(d.Maintained), 0xFFFF);
  EXPECT_EQ(testsupport::Unpacked(d.FldsInKey), 1);
  EXPECT_EQ(testsupport::Unpacked(d.KeyFieldNumbers[0]), 1);
  EXPECT_EQ(testsupport::Unpacked(d.BlockSize), 4);
  // KeyLen exceeds BlockSize by one byte per key column: 4 + 1 here, and BlockSize + 2 for the
  // two-column by_name.
  EXPECT_EQ(testsupport::Unpacked(d.KeyLen), 5);

  cursor->GetIndexDescriptor(2, d);
  EXPECT_STREQ(d.Name, "u");
  EXPECT_EQ(testsupport::Unpacked(d.Primary), 0);
  EXPECT_EQ(testsupport::Unpacked(d.Unique), 0xFFFF);
  EXPECT_EQ(testsupport::Unpacked(d.KeyFieldNumbers[0]), 2);
  // BlockSize of a one-column key equals that column's field length.
  EXPECT_EQ(testsupport::Unpacked(d.BlockSize), cursor->FieldAt(2).FieldLength());

  // The last column's collation decides: id is ascending.
  cursor->GetIndexDescriptor(3, d);
  EXPECT_STREQ(d.Name, "by_name");
  EXPECT_EQ(testsupport::Unpacked(d.Unique), 0);
  EXPECT_EQ(testsupport::Unpacked(d.FldsInKey), 2);
  EXPECT_EQ(testsupport::Unpacked(d.Descending), 0);
  EXPECT_EQ(testsupport::Unpacked(d.KeyLen), d.BlockSize + 2);

  // 0 is the current order's index; numbers beyond the list do not exist.
  cursor->GetIndexDescriptor(0, d);
  EXPECT_EQ(testsupport::Unpacked(d.IndexNumber), 1);
  EXPECT_EQ(EngineCode([&] { cursor->GetIndexDescriptor(4, d); }), engNoSuchIndex);
  // GetIndexDescriptors fills the array in index-number order, so all[1] holds index 2, u. The
  // array must have room for IndexCount entries.
  std::vector<TIndexDescriptor> all(3);
  cursor->GetIndexDescriptors(all.data());
  EXPECT_STREQ(all[1].Name, "u");

  TCursorProperties properties{};
  cursor->GetCursorProperties(properties);
  EXPECT_EQ(testsupport::Unpacked(properties.IndexCount), 3);
  // KeySize is the current index's KeyLen, 5 for the primary.
  EXPECT_EQ(testsupport::Unpacked(properties.KeySize), 5);
}

TEST(IndexOrdering, SwitchingIndexesReordersByTheirColumns) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  RunSql(*connection, {"DROP TABLE IF EXISTS idx_sw",
                       "CREATE TABLE idx_sw (a INT NOT NULL, b INT NOT NULL, code VARCHAR(10),"
                       " PRIMARY KEY (a, b), UNIQUE KEY u (code), KEY d (code DESC))",
                       "INSERT INTO idx_sw VALUES (2,1,'a'),(1,2,'c'),(1,1,'b')"});
  TNativeDataSet* cursor = connection->CreateTableCursor("idx_sw", "", 0, -1);
  // A two-column primary becomes an ORDER BY over both columns in key order: (1,1) b, (1,2) c,
  // (2,1) a.
  EXPECT_EQ(cursor->ExecutedText, "Select * from `idx_sw` ORDER BY  `a`, `b` ");
  EXPECT_EQ(ColumnTexts(*cursor, 2), (std::vector<std::string>{"b", "c", "a"}));

  cursor->SwitchToIndex("u", 0);
  EXPECT_EQ(cursor->ExecutedText, "Select * from `idx_sw` ORDER BY  `code` ");
  EXPECT_EQ(ColumnTexts(*cursor, 2), (std::vector<std::string>{"a", "b", "c"}));
  // Index numbers follow the descriptor list: primary 1, u 2.
  EXPECT_EQ(testsupport::Unpacked(cursor->CurrentIndex.IndexNumber), 2);

  cursor->SwitchToIndex("d", 0);
  // A descending key column adds DESC to the generated ORDER BY, which reverses the rows.
  EXPECT_EQ(cursor->ExecutedText, "Select * from `idx_sw` ORDER BY  `code` DESC ");
  EXPECT_EQ(ColumnTexts(*cursor, 2), (std::vector<std::string>{"c", "b", "a"}));

  // Names compare exactly; an empty name goes back to the primary.
  EXPECT_EQ(EngineCode([&] { cursor->SwitchToIndex("U", 0); }), engNoSuchIndex);
  EXPECT_EQ(EngineCode([&] { cursor->SwitchToIndex("nope", 0); }), engNoSuchIndex);
  // Even with 3 as the second argument, the empty name selects the primary, number 1, and its
  // order comes back.
  cursor->SwitchToIndex("", 3);
  EXPECT_EQ(cursor->OrderIndexNo, 1);
  EXPECT_EQ(ColumnTexts(*cursor, 2), (std::vector<std::string>{"b", "c", "a"}));

  // A cursor opened on a named index starts in its order.
  TNativeDataSet* byCode = connection->CreateTableCursor("idx_sw", "u", 0, -1);
  EXPECT_EQ(ColumnTexts(*byCode, 2), (std::vector<std::string>{"a", "b", "c"}));
}

// A unique key named PRI is taken as the primary: it is listed first with no name and the primary
// flag, becomes the default index, and orders the rows by code 10, 20, 30, so the ids read 2, 3,
// 1.
TEST(IndexOrdering, UniqueIndexNamedPriJoinsThePrimary) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  RunSql(*connection, {"DROP TABLE IF EXISTS idx_pri", "CREATE TABLE idx_pri (id INT, code INT, UNIQUE KEY PRI (code))",
                       "INSERT INTO idx_pri VALUES (1, 30), (2, 10), (3, 20)"});
  TNativeDataSet* cursor = connection->CreateTableCursor("idx_pri", "", 0, -1);
  ASSERT_EQ(cursor->IndexCount(), 1);
  TIndexDescriptor d{};
  cursor->GetIndexDescriptor(1, d);
  EXPECT_STREQ(d.Name, "");
  EXPECT_EQ(testsupport::Unpacked(d.Primary), 0xFFFF);
  EXPECT_EQ(cursor->DefaultIndexNo, 1);
  EXPECT_EQ(ColumnTexts(*cursor, 0), (std::vector<std::string>{"2", "3", "1"}));
}

TEST(IndexOrdering, StatementsAndTablesWithoutIndexesHaveNoIndexDescriptors) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  RunSql(*connection, {"DROP TABLE IF EXISTS idx_none", "CREATE TABLE idx_none (v INT)",
                       "INSERT INTO idx_none VALUES (2), (1)", "DROP TABLE IF EXISTS idx_st",
                       "CREATE TABLE idx_st (id INT PRIMARY KEY, name VARCHAR(10))",
                       "INSERT INTO idx_st VALUES (1, 'a')"});
  TIndexDescriptor d{};
  TNativeDataSet* plain = connection->CreateTableCursor("idx_none", "", 0, -1);
  EXPECT_EQ(plain->IndexCount(), 0);
  // Without an index there is no ORDER BY. Descriptor requests fail with engNoAssociatedIndex, and
  // switching fails with engNoSuchIndex.
  EXPECT_EQ(plain->ExecutedText, "Select * from `idx_none` ");
  EXPECT_EQ(EngineCode([&] { plain->GetIndexDescriptor(1, d); }), engNoAssociatedIndex);
  EXPECT_EQ(EngineCode([&] { plain->SwitchToIndex("x", 0); }), engNoSuchIndex);

  auto statement = connection->CreateStatementCursor();
  statement->SetStatementText("select name from idx_st");
  statement->Open();
  EXPECT_EQ(statement->IndexCount(), 0);
  EXPECT_EQ(EngineCode([&] { statement->GetIndexDescriptor(1, d); }), engNoAssociatedIndex);
  // The statement's table still has its primary index, without the unselected key column.
  EXPECT_EQ(statement->LoadIndexes(), 1);
  EXPECT_EQ(statement->Indexes.Index(1)->FldsInKey(), 0);
  EXPECT_TRUE(statement->Indexes.Index(1)->Primary());
}

TEST(IndexOrdering, PrimaryKeyNamesMatchOverTheShorterText) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"PRIMARY", true}, {"primary", true}, {"PRI", true}, {"p", true},
      {"PRIMARYX", true}, {"PRIX", false}, {"u", false}, {"", false}};
  // The comparison ignores case and runs over the shorter text. p and PRIMARYX agree with PRIMARY
  // on their common part, PRIX differs at its fourth letter, and an empty name never matches.
  for (const auto& [name, primary] : cases) EXPECT_EQ(IsPrimaryKeyName(name), primary) << name;
}

}  // namespace
