// The local sort of held rows, and descriptor lists, against the server.
#include <gtest/gtest.h>

#include <stdexcept>

#include "index_support.h"
#include "mysql/engine/descriptor_lists.h"
#include "unpacked.h"

namespace {

using namespace idxtest;

TEST(LocalSort, SortsHeldRowsByNamedColumnsAndKeepsTheSortAcrossRequeries) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  RunSql(*connection, {"DROP TABLE IF EXISTS idx_srt",
                       "CREATE TABLE idx_srt (id INT PRIMARY KEY, name VARCHAR(10), amount DECIMAL(8,2), t TIME)",
                       "INSERT INTO idx_srt VALUES (1,'b',10.5,'01:00:00'),(2,'a',9.25,'-02:00:00'),"
                       "(3,'b',NULL,'00:30:00'),(4,NULL,100,'10:00:00'),(5,'a',-1,'-00:30:00')"});
  TNativeDataSet* cursor = connection->CreateTableCursor("idx_srt", "", 0, -1);

  // Names are split at commas and blanks, tabs included. DESC reverses one column: the b rows 1
  // and 3, then the a rows 2 and 5, then the NULL row 4, which sorts first when ascending.
  cursor->SetSortFieldNames("name DESC,\tid");
  EXPECT_EQ(ColumnTexts(*cursor, 0), (std::vector<std::string>{"1", "3", "2", "5", "4"}));
  // Numbers compare as numbers, nulls first.
  cursor->SetSortFieldNames("amount");
  EXPECT_EQ(ColumnTexts(*cursor, 0), (std::vector<std::string>{"3", "5", "2", "1", "4"}));
  // Negative times come first (-02:00, then -00:30), and a lower-case asc is accepted.
  cursor->SetSortFieldNames("t asc");
  EXPECT_EQ(ColumnTexts(*cursor, 0), (std::vector<std::string>{"2", "5", "3", "1", "4"}));

  // Rows equal on every sort column keep their held order (here that of the time sort);
  // the sort survives a re-query, which brings the rows back in key order first.
  cursor->SetSortFieldNames("name");
  EXPECT_EQ(ColumnTexts(*cursor, 0), (std::vector<std::string>{"4", "2", "5", "3", "1"}));
  // The re-query returns rows in id order, so the tied b rows now read 1, 3.
  cursor->Requery();
  EXPECT_EQ(ColumnTexts(*cursor, 0), (std::vector<std::string>{"4", "2", "5", "1", "3"}));

  // Moves read the rows in their sorted places.
  auto record = NewRecord(*cursor);
  cursor->SetToBegin();
  // The first read after SetToBegin gets id 4, the first row in sorted order.
  cursor->GetNextRecord(0, record.data(), nullptr);
  EXPECT_EQ(Raw<std::int32_t>(*cursor, record, 1), 4);

  // Blank names clear the sort, and the next re-query keeps the key order.
  cursor->SetSortFieldNames("  ");
  cursor->Requery();
  EXPECT_EQ(ColumnTexts(*cursor, 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));

  try {
    // Field names must match exactly, so a name differing only in case throws.
    cursor->SetSortFieldNames("NAME");
    ADD_FAILURE() << "NAME was found";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Field \"NAME\" is not found in current dataset");
  }
}

TEST(LocalSort, SecondColumnOfTheSameNameIsReachedWithASuffix) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  auto cursor = connection->CreateStatementCursor();
  cursor->SetStatementText("select 1 as v, 3 as w, 20 as v union all select 2, 1, 10 union all select 3, 2, 30");
  cursor->Open();
  // The second column named v is reached as v_1. Sorting it descending gives 30, 20, 10.
  cursor->SetSortFieldNames("v_1 desc");
  EXPECT_EQ(ColumnTexts(*cursor, 2), (std::vector<std::string>{"30", "20", "10"}));
  cursor->SetSortFieldNames("w");
  EXPECT_EQ(ColumnTexts(*cursor, 0), (std::vector<std::string>{"2", "3", "1"}));
  // Only one duplicate exists, so v_2 names no column.
  EXPECT_THROW(cursor->SetSortFieldNames("v_2"), std::runtime_error);
}

TEST(DescriptorLists, ServeATablesIndexesAndFieldsOpenOrNot) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  RunSql(*connection, {"DROP TABLE IF EXISTS idx_lst",
                       "CREATE TABLE idx_lst (id INT PRIMARY KEY, code VARCHAR(8), UNIQUE KEY u (code))",
                       "INSERT INTO idx_lst VALUES (1, 'a')"});
  // No cursor has the table open: a temporary one reads it.
  std::unique_ptr<TIndexList> indexes = connection->OpenIndexList("idx_lst");
  EXPECT_EQ(connection->OpenCursors.Count(), 0);
  ASSERT_EQ(indexes->GetRecordCount(), 2);
  EXPECT_EQ(indexes->RecordBufferSize(), static_cast<std::int32_t>(sizeof(TIndexDescriptor)));
  TIndexDescriptor d{};
  auto* bytes = reinterpret_cast<std::uint8_t*>(&d);
  indexes->GetNextRecord(0, bytes, nullptr);
  EXPECT_EQ(testsupport::Unpacked(d.Primary), 0xFFFF);
  indexes->GetNextRecord(0, bytes, nullptr);
  EXPECT_STREQ(d.Name, "u");
  // Each record is one TIndexDescriptor in index order, and reading past the last gives
  // engAtEndOfTable.
  EXPECT_EQ(EngineCode([&] { indexes->GetNextRecord(0, bytes, nullptr); }), engAtEndOfTable);
  indexes->SetToBegin();
  indexes->GetNextRecord(0, bytes, nullptr);
  EXPECT_EQ(testsupport::Unpacked(d.IndexNumber), 1);

  TNativeDataSet* open = connection->CreateTableCursor("idx_lst", "", 0, -1);
  // The upper-case name still finds the table.
  std::unique_ptr<TFieldList> fields = connection->OpenFieldList("IDX_LST");
  ASSERT_EQ(fields->GetRecordCount(), 2);
  TFieldDescriptor f{};
  fields->GetNextRecord(0, reinterpret_cast<std::uint8_t*>(&f), nullptr);
  fields->GetNextRecord(0, reinterpret_cast<std::uint8_t*>(&f), nullptr);
  EXPECT_STREQ(f.FieldName, "code");
  // The field list gives the same offsets as an open cursor on the table.
  EXPECT_EQ(f.FieldOffset, open->FieldAt(2).Descriptor.FieldOffset);
  // A null bookmark rewinds, so the next read gives the first field, id.
  fields->SetToBookmark(nullptr);
  fields->GetNextRecord(0, reinterpret_cast<std::uint8_t*>(&f), nullptr);
  EXPECT_STREQ(f.FieldName, "id");

  // A missing table gives a nonzero engine code.
  EXPECT_NE(EngineCode([&] { connection->OpenIndexList("idx_missing"); }), 0);
}

}  // namespace
