// The facade's editing, statement parameter, index, range, key, clone, descriptor-list
// and filter calls against the private MariaDB.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mysql/engine/mysql_engine.h"
#include "platform/string_list.h"
#include "connection_params.h"
#include "test_server.h"
#include "unpacked.h"

namespace {

// Each test starts with a fresh fac_edit table of three rows (ids 1 to 3, names cedro, angico,
// ipe) and works on it only through the engine facade, checking the facade's result code after
// each call.
class FacadeEditing : public testing::Test {
 protected:
  void SetUp() override {
    server_ = testsupport::FindTestServer();
    // Without a test server the test is skipped and db_ stays null, so TearDown then does nothing.
    if (!server_) return testsupport::SkipWithoutTestServer();
    // A failed OpenDatabase stops SetUp here and prints the engine's last error text.
    ASSERT_EQ(engine_.OpenDatabase(0, testsupport::ConnectionParams(*server_), db_), engOK) << engine_.LastError.LastErrorText;
    Exec("DROP TABLE IF EXISTS fac_edit");
    // The unique key by_name gives the table a second index, so later tests count two indexes and
    // can switch to name order.
    Exec("CREATE TABLE fac_edit (id INT PRIMARY KEY, name VARCHAR(20), UNIQUE KEY by_name (name))");
    Exec("INSERT INTO fac_edit VALUES (1, 'cedro'), (2, 'angico'), (3, 'ipe')");
  }

  void TearDown() override {
    // The null check covers a skipped or failed SetUp; the table is dropped before CloseDatabase
    // because Exec needs db_ still open.
    if (db_) {
      Exec("DROP TABLE IF EXISTS fac_edit");
      engine_.CloseDatabase(db_);
    }
  }

  void Exec(const std::string& sql) {
    std::int64_t affected = 0;
    // ASSERT_EQ inside this void helper ends only the helper on failure, not the calling test.
    ASSERT_EQ(engine_.ExecuteDirect(db_, sql, affected), engOK) << sql << ": " << engine_.LastError.LastErrorText;
  }

  std::vector<std::uint8_t> RecordFor(TNativeDataSet* cursor) {
    TCursorProperties properties;
    EXPECT_EQ(engine_.GetCursorProperties(cursor, properties), engOK);
    // The zeroed buffer is sized by the cursor's RecordBufferSize; the same helper also makes key
    // buffers for SetToKey and SetRange.
    return std::vector<std::uint8_t>(properties.RecordBufferSize);
  }

  std::int32_t Id(TNativeDataSet* cursor, std::uint8_t* record) {
    std::int32_t id = 0;
    bool blank = true;
    EXPECT_EQ(engine_.GetField(cursor, 1, record, &id, blank), engOK);
    // A blank id comes back as -1, so a null id never looks like a real one.
    return blank ? -1 : id;
  }

  // The ids in cursor order, from the first row.
  std::vector<std::int32_t> Ids(TNativeDataSet* cursor) {
    auto record = RecordFor(cursor);
    std::vector<std::int32_t> ids;
    // Reading runs from the start until GetNextRecord stops returning engOK, so any active range
    // or filter narrows the list.
    engine_.SetToBegin(cursor);
    while (engine_.GetNextRecord(cursor, 0, record.data(), nullptr) == engOK) ids.push_back(Id(cursor, record.data()));
    engine_.ForgetRecordBuffer(cursor, record.data());
    return ids;
  }

  const testsupport::TestServer* server_ = nullptr;
  TmySQLEngine engine_;
  TNativeConnect* db_ = nullptr;
};

TEST_F(FacadeEditing, InsertModifyDeleteAndRowsAffected) {
  TNativeDataSet* cursor = nullptr;
  ASSERT_EQ(engine_.OpenTable(db_, "fac_edit", "", 0, -1, cursor), engOK);
  auto record = RecordFor(cursor);
  const std::int32_t four = 4;
  // InitRecord prepares the buffer before the fields are written into it.
  ASSERT_EQ(engine_.InitRecord(cursor, record.data()), engOK);
  ASSERT_EQ(engine_.PutField(cursor, 1, record.data(), &four), engOK);
  ASSERT_EQ(engine_.PutField(cursor, 2, record.data(), "jatoba"), engOK);
  // Without the re-query the count of the INSERT stays readable.
  EXPECT_TRUE(engine_.SetIntProperty(cursor, 23, -1));
  EXPECT_EQ(engine_.InsertRecord(cursor, 0, record.data()), engOK) << engine_.LastError.LastErrorText;
  EXPECT_EQ(engine_.GetIntProperty(cursor, 0x50014), 1);
  // With the re-query off, the cursor is left in psAfterChange instead of being re-read.
  EXPECT_EQ(cursor->PositionState, psAfterChange);
  EXPECT_TRUE(engine_.SetIntProperty(cursor, 23, 0));
  // Setting the property back to 0 and forcing a reread brings the inserted row into the cursor,
  // giving ids 1 to 4.
  EXPECT_EQ(engine_.ForceReread(cursor), engOK);
  EXPECT_EQ(Ids(cursor), (std::vector<std::int32_t>{1, 2, 3, 4}));

  // A duplicate key: the server's error.
  ASSERT_EQ(engine_.InitRecord(cursor, record.data()), engOK);
  ASSERT_EQ(engine_.PutField(cursor, 1, record.data(), &four), engOK);
  EXPECT_EQ(engine_.AppendRecord(cursor, record.data()), engNativeError);
  // With engNativeError the server's own error code is kept in LastError.LastNativeError.
  EXPECT_EQ(engine_.LastError.LastNativeError, 1062);

  // Modify row 2 into id 20.
  auto old = RecordFor(cursor);
  ASSERT_EQ(engine_.SetToRecordNumber(cursor, 2), engOK);
  ASSERT_EQ(engine_.GetRecord(cursor, 0, old.data(), nullptr), engOK);
  // changed starts as a copy of old, so field 1 is the only difference between the two buffers.
  auto changed = old;
  const std::int32_t twenty = 20;
  ASSERT_EQ(engine_.PutField(cursor, 1, changed.data(), &twenty), engOK);
  EXPECT_EQ(engine_.ModifyRecord(cursor, old.data(), changed.data()), engOK) << engine_.LastError.LastErrorText;
  // The cursor reads in id order, so the renamed row moves to the end: {1, 3, 4, 20}.
  EXPECT_EQ(Ids(cursor), (std::vector<std::int32_t>{1, 3, 4, 20}));

  ASSERT_EQ(engine_.SetToRecordNumber(cursor, 1), engOK);
  ASSERT_EQ(engine_.GetRecord(cursor, 0, record.data(), nullptr), engOK);
  // After the modify, record number 1 is id 1, and deleting it leaves {3, 4, 20}.
  EXPECT_EQ(engine_.DeleteRecord(cursor, record.data()), engOK);
  EXPECT_EQ(Ids(cursor), (std::vector<std::int32_t>{3, 4, 20}));

  // Read-only cursors refuse edits.
  EXPECT_TRUE(engine_.SetIntProperty(cursor, 33, 0));
  EXPECT_EQ(engine_.DeleteRecord(cursor, record.data()), engTableReadOnly);
  // A null record buffer is reported as engInvalidParameter.
  EXPECT_EQ(engine_.InsertRecord(cursor, 0, nullptr), engInvalidParameter);
  EXPECT_EQ(engine_.CloseCursor(cursor), engOK);
}

TEST_F(FacadeEditing, StatementParameters) {
  TNativeDataSet* statement = nullptr;
  ASSERT_EQ(engine_.AllocateStatement(db_, statement), engOK);
  // The :name placeholder is bound by name from params; the same SQL text is passed again to
  // SetStatementParams.
  ASSERT_EQ(engine_.PrepareStatement(statement, "SELECT id FROM fac_edit WHERE name = :name"), engOK);
  TSQLParams params(1);
  params[0].Name = "name";
  params[0].DataType = TParamDataType::ftString;
  params[0].Value = TVariant(std::string("ipe"));
  ASSERT_EQ(engine_.SetStatementParams(statement, params, "SELECT id FROM fac_edit WHERE name = :name"), engOK);
  TNativeDataSet* cursor = nullptr;
  ASSERT_EQ(engine_.ExecuteStatement(statement, &cursor), engOK) << engine_.LastError.LastErrorText;
  // ExecuteStatement hands back the statement itself as the cursor, so FreeStatement releases it
  // rather than CloseCursor.
  ASSERT_EQ(cursor, statement);
  EXPECT_EQ(Ids(cursor), (std::vector<std::int32_t>{3}));
  // Index requests on a statement cursor.
  TIndexDescriptor index{};
  // A statement cursor has no index, so this gives engNoAssociatedIndex, unlike engNoSuchIndex for
  // a bad number on a table cursor.
  EXPECT_EQ(engine_.GetIndexDescriptor(cursor, 1, index), engNoAssociatedIndex);
  EXPECT_EQ(engine_.FreeStatement(statement), engOK);
}

TEST_F(FacadeEditing, IndexesRangesKeysClonesAndLists) {
  TNativeDataSet* cursor = nullptr;
  ASSERT_EQ(engine_.OpenTable(db_, "fac_edit", "", 0, -1, cursor), engOK);
  TCursorProperties properties;
  ASSERT_EQ(engine_.GetCursorProperties(cursor, properties), engOK);
  ASSERT_EQ(testsupport::Unpacked(properties.IndexCount), 2);
  std::vector<TIndexDescriptor> indexes(properties.IndexCount);
  ASSERT_EQ(engine_.GetIndexDescriptors(cursor, indexes.data()), engOK);
  // A null descriptor array is refused rather than written to.
  EXPECT_EQ(engine_.GetIndexDescriptors(cursor, nullptr), engInvalidParameter);
  TIndexDescriptor byName{};
  // Index number 2 is by_name, the unique key declared after the primary key.
  ASSERT_EQ(engine_.GetIndexDescriptor(cursor, 2, byName), engOK);
  EXPECT_STREQ(byName.Name, "by_name");
  EXPECT_EQ(engine_.GetIndexDescriptor(cursor, 9, byName), engNoSuchIndex);

  EXPECT_EQ(engine_.SwitchToIndex(cursor, "by_name", 0), engOK) << engine_.LastError.LastErrorText;
  // Name order is angico, cedro, ipe, which gives ids 2, 1, 3.
  EXPECT_EQ(Ids(cursor), (std::vector<std::int32_t>{2, 1, 3}));
  EXPECT_EQ(engine_.SwitchToIndex(cursor, "", 1), engOK);
  EXPECT_EQ(Ids(cursor), (std::vector<std::int32_t>{1, 2, 3}));

  // Key lookup and a range on the primary key, with record buffers as keys.
  auto record = RecordFor(cursor);
  auto key = RecordFor(cursor);
  const std::int32_t two = 2, nine = 9;
  ASSERT_EQ(engine_.InitRecord(cursor, key.data()), engOK);
  ASSERT_EQ(engine_.PutField(cursor, 1, key.data(), &two), engOK);
  // The key buffer has the record's layout, with only id set; id 2 positions the cursor so
  // GetRecord returns row 2, while id 9 below finds nothing.
  EXPECT_EQ(engine_.SetToKey(cursor, false, 1, true, key.data()), engOK);
  ASSERT_EQ(engine_.GetRecord(cursor, 0, record.data(), nullptr), engOK);
  EXPECT_EQ(Id(cursor, record.data()), 2);
  // When KeySize is 0, a 64-byte buffer is used instead.
  std::vector<std::uint8_t> extracted(properties.KeySize ? properties.KeySize : 64);
  EXPECT_EQ(engine_.ExtractKey(cursor, record.data(), extracted.data()), engOK);
  ASSERT_EQ(engine_.PutField(cursor, 1, key.data(), &nine), engOK);
  EXPECT_EQ(engine_.SetToKey(cursor, false, 1, true, key.data()), engRecordNotFound);

  ASSERT_EQ(engine_.PutField(cursor, 1, key.data(), &two), engOK);
  // With a lower key of 2 and no upper key (nullptr), the range keeps ids 2 and 3; ResetRange
  // brings back all three.
  EXPECT_EQ(engine_.SetRange(cursor, false, 1, true, key.data(), 0, true, nullptr), engOK)
      << engine_.LastError.LastErrorText;
  EXPECT_EQ(Ids(cursor), (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(engine_.ResetRange(cursor), engOK);
  EXPECT_EQ(Ids(cursor), (std::vector<std::int32_t>{1, 2, 3}));

  // A clone, and a cursor put on another's row.
  TNativeDataSet *clone = nullptr, *other = nullptr;
  ASSERT_EQ(engine_.CloneCursor(cursor, clone), engOK);
  // The clone reads all three rows in the same order on its own.
  EXPECT_EQ(Ids(clone), (std::vector<std::int32_t>{1, 2, 3}));
  ASSERT_EQ(engine_.OpenTable(db_, "fac_edit", "", 0, -1, other), engOK);
  ASSERT_EQ(engine_.SetToRecordNumber(cursor, 3), engOK);
  ASSERT_EQ(engine_.GetRecord(cursor, 0, record.data(), nullptr), engOK);
  // SetToCursor puts other on cursor's current row, id 3; a null target cursor gives
  // engInvalidHandle.
  EXPECT_EQ(engine_.SetToCursor(other, cursor), engOK);
  ASSERT_EQ(engine_.GetRecord(other, 0, record.data(), nullptr), engOK);
  EXPECT_EQ(Id(other, record.data()), 3);
  EXPECT_EQ(engine_.SetToCursor(nullptr, cursor), engInvalidHandle);
  EXPECT_EQ(engine_.CloseCursor(other), engOK);
  EXPECT_EQ(engine_.CloseCursor(clone), engOK);
  EXPECT_EQ(engine_.CloseCursor(cursor), engOK);

  // The descriptor lists: one record a descriptor.
  TNativeDataSet* fields = nullptr;
  ASSERT_EQ(engine_.OpenFieldList(db_, "fac_edit", fields), engOK) << engine_.LastError.LastErrorText;
  std::vector<std::string> names;
  TFieldDescriptor field{};
  // Each record of the field list is a whole TFieldDescriptor, read straight into field.
  while (engine_.GetNextRecord(fields, 0, reinterpret_cast<std::uint8_t*>(&field), nullptr) == engOK)
    names.emplace_back(field.FieldName);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(engine_.CloseCursor(fields), engOK);
  TNativeDataSet* list = nullptr;
  ASSERT_EQ(engine_.OpenIndexList(db_, "fac_edit", list), engOK);
  std::int64_t count = 0;
  EXPECT_EQ(engine_.GetRecordCount(list, count), engOK);
  // The index list has one record for each of the two indexes.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(engine_.CloseCursor(list), engOK);
  EXPECT_NE(engine_.OpenIndexList(db_, "fac_absent", list), engOK);
  EXPECT_EQ(engine_.OpenFieldList(nullptr, "fac_edit", list), engInvalidHandle);
}

TEST_F(FacadeEditing, Filters) {
  TNativeDataSet* cursor = nullptr;
  ASSERT_EQ(engine_.OpenTable(db_, "fac_edit", "", 0, -1, cursor), engOK);
  TmySQLFilter* odd = nullptr;
  TmySQLEngine* engine = &engine_;
  // The callback keeps a row when id % 2 is nonzero, so ids 1 and 3 pass; it reads the id through
  // the facade with the captured cursor.
  const TFilterCallback keepOdd = [engine, cursor](void*, const unsigned char* record, std::int32_t) {
    std::int32_t id = 0;
    bool blank = true;
    // GetField takes a non-const buffer, while the callback gets a const one.
    engine->GetField(cursor, 1, const_cast<std::uint8_t*>(record), &id, blank);
    return static_cast<std::uint16_t>(id % 2);
  };
  // AddFilter only registers the filter; rows are unchanged until ActivateFilter.
  ASSERT_EQ(engine_.AddFilter(cursor, nullptr, keepOdd, nullptr, odd), engOK);
  ASSERT_NE(odd, nullptr);
  TCursorProperties properties;
  ASSERT_EQ(engine_.GetCursorProperties(cursor, properties), engOK);
  EXPECT_EQ(testsupport::Unpacked(properties.FilterCount), 1);
  EXPECT_EQ(Ids(cursor), (std::vector<std::int32_t>{1, 2, 3}));  // not active yet
  EXPECT_EQ(engine_.ActivateFilter(cursor, odd), engOK);
  EXPECT_EQ(Ids(cursor), (std::vector<std::int32_t>{1, 3}));
  // Deactivating with a null filter here brings all three rows back.
  EXPECT_EQ(engine_.DeactivateFilter(cursor, nullptr), engOK);
  EXPECT_EQ(Ids(cursor), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(engine_.DropFilter(cursor, odd), engOK);
  // Once dropped, the handle is rejected with engInvalidFilter.
  EXPECT_EQ(engine_.ActivateFilter(cursor, odd), engInvalidFilter);
  EXPECT_EQ(engine_.CloseCursor(cursor), engOK);
}

}  // namespace
