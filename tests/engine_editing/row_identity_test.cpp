// Edits reach exactly the row the user edited: self-joins are not written back, a unique
// key holding NULL does not identify a row, a change that found no row says so, and a
// delete whose re-query fails still counts as done.
#include <gtest/gtest.h>

#include "editing_support.h"

namespace {

using namespace edttest;

class RowIdentity : public curtest::ConnectedTest {
 protected:
  std::unique_ptr<TNativeDataSet> Statement(const std::string& sql) {
    auto cursor = connection_->CreateStatementCursor();
    cursor->SetStatementText(sql);
    cursor->Open();
    return cursor;
  }

  // Positions on the first row whose field holds text and returns that row.
  std::vector<std::uint8_t> RowWith(TNativeDataSet& cursor, int field, const std::string& text) {
    for (std::int64_t n = 1; n <= cursor.GetRecordCount(); ++n) {
      cursor.SetToRecordNumber(n);
      auto row = CurrentRow(cursor);
      if (!IsNullIn(cursor, row, field) && RawText(cursor, row, field) == text) return row;
    }
    ADD_FAILURE() << "no row with " << text;
    return {};
  }
};

TEST_F(RowIdentity, ASelfJoinIsNotWrittenBackAndNoRowChanges) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS rid_t7", "CREATE TABLE rid_t7 (id INT PRIMARY KEY, name VARCHAR(10))",
                        "INSERT INTO rid_t7 VALUES (1,'one'),(2,'two'),(3,'three')"});
  auto joined = Statement("select a.id, b.name from rid_t7 a join rid_t7 b on b.id = a.id + 1 order by a.id");
  EXPECT_FALSE(joined->IsUpdatable());
  // The row shows id 1 beside row 2's name; writing it back would overwrite row 1.
  joined->SetToRecordNumber(1);
  auto before = CurrentRow(*joined);
  ASSERT_EQ(RawText(*joined, before, 2), "two");
  auto after = before;
  joined->PutField(2, after.data(), "EDITED");
  EXPECT_EQ(EngineCode([&] { joined->ModifyRecord(before.data(), after.data()); }), engTableReadOnly);
  EXPECT_EQ(EngineCode([&] { joined->DeleteRecord(before.data()); }), engTableReadOnly);
  EXPECT_EQ(joined->LastChangeText, "");
  EXPECT_EQ(ReadBack(*srv_, "select * from rid_t7 order by id"),
            (std::vector<std::string>{"1|one", "2|two", "3|three"}));

  // One table under one alias is still written back.
  auto aliased = Statement("select a.id, a.name from rid_t7 a where a.id = 3");
  EXPECT_TRUE(aliased->IsUpdatable());
  aliased->SetToRecordNumber(1);
  before = CurrentRow(*aliased);
  after = before;
  aliased->PutField(2, after.data(), "drei");
  aliased->ModifyRecord(before.data(), after.data());
  EXPECT_EQ(ReadBack(*srv_, "select name from rid_t7 order by id"),
            (std::vector<std::string>{"one", "two", "drei"}));
}

TEST_F(RowIdentity, AUniqueKeyHoldingNullIdentifiesTheRowByEveryField) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS rid_t9", "CREATE TABLE rid_t9 (u INT NULL, name VARCHAR(10), UNIQUE(u))",
                        "INSERT INTO rid_t9 VALUES (NULL,'a'),(NULL,'b'),(1,'c')"});
  TNativeDataSet* cursor = connection_->CreateTableCursor("rid_t9", "", 0, -1);

  auto before = RowWith(*cursor, 2, "a");
  auto after = before;
  cursor->PutField(2, after.data(), "EDIT");
  cursor->ModifyRecord(before.data(), after.data());
  EXPECT_EQ(cursor->LastChangeText, "UPDATE `rid_t9` SET `name`='EDIT' WHERE `u` IS NULL AND `name`='a' LIMIT 1");
  EXPECT_EQ(cursor->RowsAffected, 1);
  EXPECT_EQ(ReadBack(*srv_, "select name from rid_t9 order by name"),
            (std::vector<std::string>{"b", "c", "EDIT"}));
  // The cursor stands on the edited row again.
  EXPECT_EQ(RawText(*cursor, CurrentRow(*cursor), 2), "EDIT");

  before = RowWith(*cursor, 2, "b");
  cursor->DeleteRecord(before.data());
  EXPECT_EQ(cursor->LastChangeText, "DELETE FROM `rid_t9` WHERE `u` IS NULL AND `name`='b' LIMIT 1");
  EXPECT_EQ(ReadBack(*srv_, "select name from rid_t9 order by name"), (std::vector<std::string>{"c", "EDIT"}));

  // A key with a value still identifies its row alone.
  before = RowWith(*cursor, 2, "c");
  after = before;
  cursor->PutField(2, after.data(), "cc");
  cursor->ModifyRecord(before.data(), after.data());
  EXPECT_EQ(cursor->LastChangeText, "UPDATE `rid_t9` SET `name`='cc' WHERE `u`=1");

  // A new row whose unique column is left null is found again by its values.
  auto record = EmptyRecord(*cursor);
  cursor->PutField(2, record.data(), "new");
  cursor->InsertRecord(0, record.data());
  EXPECT_EQ(RawText(*cursor, CurrentRow(*cursor), 2), "new");
}

TEST_F(RowIdentity, ASubqueryInTheColumnListDoesNotBecomeTheTargetTable) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS rid_main", "DROP TABLE IF EXISTS rid_other",
                        "CREATE TABLE rid_main (id INT PRIMARY KEY, v INT)",
                        "CREATE TABLE rid_other (id INT PRIMARY KEY, v INT)",
                        "INSERT INTO rid_main VALUES (1,10)", "INSERT INTO rid_other VALUES (1,100)"});
  auto cursor = Statement("select id, v, (select count(*) from rid_other) as n from rid_main");
  cursor->SetToRecordNumber(1);
  auto before = CurrentRow(*cursor);
  auto after = before;
  const std::int32_t v = 11;
  cursor->PutField(2, after.data(), &v);
  cursor->ModifyRecord(before.data(), after.data());
  EXPECT_EQ(cursor->LastChangeText, "UPDATE `rid_main` SET `v`=11 WHERE `id`=1");
  EXPECT_EQ(ReadBack(*srv_, "select v from rid_main union all select v from rid_other"),
            (std::vector<std::string>{"11", "100"}));
}

TEST_F(RowIdentity, AChangeThatFindsNoRowRaisesAndUnchangedValuesDoNot) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS rid_lost", "CREATE TABLE rid_lost (id INT PRIMARY KEY, v INT)",
                        "INSERT INTO rid_lost VALUES (1,10),(2,20),(3,30)"});
  TNativeDataSet* cursor = connection_->CreateTableCursor("rid_lost", "", 0, -1);

  // Saving the values the row already holds matches the row and changes nothing: no error.
  cursor->SetToRecordNumber(1);
  auto before = CurrentRow(*cursor);
  auto after = before;
  const std::int32_t same = 10;
  cursor->PutField(2, after.data(), &same);
  EXPECT_EQ(EngineCode([&] { cursor->ModifyRecord(before.data(), after.data()); }), 0);
  EXPECT_EQ(cursor->RowsAffected, 0);

  // Another session deletes row 2 and renumbers row 3 while the cursor still shows them.
  auto other = Connected(*srv_);
  RunSql(*other, {"DELETE FROM rid_lost WHERE id = 2", "UPDATE rid_lost SET id = 33 WHERE id = 3"});
  for (const std::int64_t n : {2, 3}) {
    cursor->SetToRecordNumber(n);
    before = CurrentRow(*cursor);
    after = before;
    const std::int32_t v = 99;
    cursor->PutField(2, after.data(), &v);
    EXPECT_EQ(EngineCode([&] { cursor->ModifyRecord(before.data(), after.data()); }), engRecordChangedOrDeleted);
    EXPECT_EQ(EngineCode([&] { cursor->DeleteRecord(before.data()); }), engRecordChangedOrDeleted);
    // Nothing was re-read: the cursor keeps its rows and its place.
    EXPECT_EQ(cursor->GetRecordCount(), 3);
    EXPECT_EQ(cursor->Result->RecNo(), n - 1);
  }
  EXPECT_EQ(ReadBack(*srv_, "select * from rid_lost order by id"), (std::vector<std::string>{"1|10", "33|30"}));
  EXPECT_EQ(EngineResultText(engRecordChangedOrDeleted), "Record was changed or deleted by another user.");
}

TEST_F(RowIdentity, FoundRowsConnectionsTellMatchedRowsTheSameWay) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS rid_found", "CREATE TABLE rid_found (id INT PRIMARY KEY, v INT)",
                        "INSERT INTO rid_found VALUES (1,10),(2,20)"});
  TStringList params = testsupport::ConnectionParams(*srv_);
  auto found = std::make_unique<TNativeConnect>(ConnectOptionBit(coFoundRows));
  found->LoadParams(params);
  found->Connect();
  TNativeDataSet* cursor = found->CreateTableCursor("rid_found", "", 0, -1);
  cursor->SetToRecordNumber(1);
  auto before = CurrentRow(*cursor);
  auto after = before;
  const std::int32_t same = 10;
  cursor->PutField(2, after.data(), &same);
  EXPECT_EQ(EngineCode([&] { cursor->ModifyRecord(before.data(), after.data()); }), 0);

  RunSql(*connection_, {"DELETE FROM rid_found WHERE id = 2"});
  cursor->SetToRecordNumber(2);
  before = CurrentRow(*cursor);
  after = before;
  cursor->PutField(2, after.data(), &same);
  EXPECT_EQ(EngineCode([&] { cursor->ModifyRecord(before.data(), after.data()); }), engRecordChangedOrDeleted);
}

TEST_F(RowIdentity, ADeleteWhoseReQueryFailsIsDoneAndLeavesNoStaleRow) {
  // The trigger makes the cursor's own statement fail once the row is deleted: its scalar
  // subquery then returns two rows.
  RunSql(*connection_, {"DROP TABLE IF EXISTS rid_del", "DROP TABLE IF EXISTS rid_side",
                        "CREATE TABLE rid_del (id INT PRIMARY KEY, name VARCHAR(10))",
                        "CREATE TABLE rid_side (v INT)", "INSERT INTO rid_side VALUES (1)",
                        "INSERT INTO rid_del VALUES (1,'a'),(2,'b'),(3,'c')",
                        "CREATE TRIGGER rid_del_after AFTER DELETE ON rid_del FOR EACH ROW "
                        "INSERT INTO rid_side VALUES (OLD.id)"});
  auto cursor = Statement("select id, name from rid_del where id <> (select v from rid_side) + 10 order by id");
  cursor->SetToRecordNumber(2);
  auto row = CurrentRow(*cursor);
  EXPECT_EQ(EngineCode([&] { cursor->DeleteRecord(row.data()); }), 0);
  EXPECT_EQ(cursor->LastChangeText, "DELETE FROM `rid_del` WHERE `id`=2");
  EXPECT_EQ(cursor->RowsAffected, 1);
  EXPECT_EQ(ReadBack(*srv_, "select id from rid_del order by id"), (std::vector<std::string>{"1", "3"}));

  // The old rows are gone from the cursor rather than shown as if nothing had happened.
  EXPECT_FALSE(cursor->Opened);
  EXPECT_EQ(cursor->Result, nullptr);
  EXPECT_EQ(cursor->PositionState, psUnpositioned);
  auto record = NewRecord(*cursor);
  EXPECT_NE(EngineCode([&] { cursor->GetNextRecord(0, record.data(), nullptr); }), 0);

  // Once the statement works again, the cursor opens on the rows that are left.
  RunSql(*connection_, {"DELETE FROM rid_side WHERE v = 2"});
  cursor->Requery();
  EXPECT_EQ(cursor->GetRecordCount(), 2);
}

}  // namespace
