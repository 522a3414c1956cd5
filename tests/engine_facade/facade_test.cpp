// The engine facade against the private MariaDB: result codes for missing handles and
// buffers, the last-error fields, statements, positioning, properties and closing a
// connection that still has cursors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mysql/engine/mysql_engine.h"
#include "mysql/monitor/monitor_hook.h"
#include "platform/string_list.h"
#include "connection_params.h"
#include "test_server.h"
#include "unpacked.h"

namespace {

// Starts from the test server's own connection parameters and replaces only the PWD entry, so a
// test can log in with the real password or a wrong one while every other setting stays the
// server's.
TStringList ParamsFor(const testsupport::TestServer& srv, const std::string& password) {
  TStringList params = testsupport::ConnectionParams(srv);
  params.SetValue("PWD", password);
  return params;
}

// Each test gets its own connection in db_ and a fresh fac_items table holding three rows with ids
// 1 to 3. A test that needs the server is skipped when none is found. The helpers below fail the
// running test themselves, so a test body only checks the results it is about.
class Facade : public testing::Test {
 protected:
  void SetUp() override {
    server_ = testsupport::FindTestServer();
    // db_ stays null on this path, and TearDown checks db_ so it neither drops the table nor
    // closes a connection that was never opened.
    if (!server_) return testsupport::SkipWithoutTestServer();
    // On failure the message shows the engine's last error text, the only clue when the connection
    // is refused.
    ASSERT_EQ(engine_.OpenDatabase(0, ParamsFor(*server_, server_->password), db_), engOK)
        << engine_.LastError.LastErrorText;
    // The drop comes first so that a table left behind by an earlier run cannot make the CREATE
    // fail.
    Exec("DROP TABLE IF EXISTS fac_items");
    Exec("CREATE TABLE fac_items (id INT PRIMARY KEY, name VARCHAR(20), note TEXT)");
    // Row 1's note 'first' is five bytes long, which PositioningBookmarksAndBlocks checks as the
    // BLOB size. Row 2's note is NULL. The tests count on exactly these three rows.
    Exec("INSERT INTO fac_items VALUES (1, 'one', 'first'), (2, 'two', NULL), (3, 'three', 'third')");
  }

  void TearDown() override {
    // db_ is null when SetUp skipped the test, and also after
    // ClosingTheDatabaseFreesItsTableCursors, which closes the connection itself and drops the
    // table.
    if (db_) {
      Exec("DROP TABLE IF EXISTS fac_items");
      engine_.CloseDatabase(db_);
    }
  }

  // Runs SQL that returns no rows and discards the affected-row count. When the result is not
  // engOK it fails the test and reports both the SQL and the engine's last error text.
  void Exec(const std::string& sql) {
    std::int64_t affected = 0;
    ASSERT_EQ(engine_.ExecuteDirect(db_, sql, affected), engOK) << sql << ": " << engine_.LastError.LastErrorText;
  }

  // A statement cursor on the text, opened; nullptr (and a test failure) when it is not.
  TNativeDataSet* Query(const std::string& sql) {
    TNativeDataSet* statement = nullptr;
    EXPECT_EQ(engine_.AllocateStatement(db_, statement), engOK);
    EXPECT_EQ(engine_.PrepareStatement(statement, sql), engOK);
    TNativeDataSet* cursor = nullptr;
    EXPECT_EQ(engine_.ExecuteStatement(statement, &cursor), engOK) << engine_.LastError.LastErrorText;
    // Without a cursor the statement would be left allocated, so it is freed here. With a cursor,
    // the cursor is the statement object itself (StatementsWithAndWithoutRows asserts this), and
    // the caller frees it with FreeStatement or CloseCursor.
    if (!cursor) engine_.FreeStatement(statement);
    return cursor;
  }

  // The buffer is sized from the cursor's RecordBufferSize property. This is the layout that
  // GetNextRecord, GetRecord, GetField and PutField read and write.
  std::vector<std::uint8_t> RecordFor(TNativeDataSet* cursor) {
    TCursorProperties properties;
    EXPECT_EQ(engine_.GetCursorProperties(cursor, properties), engOK);
    return std::vector<std::uint8_t>(properties.RecordBufferSize);
  }

  // blank starts as true, so a GetField call that never reports the field as filled also fails the
  // EXPECT_FALSE below.
  std::int32_t IntField(TNativeDataSet* cursor, std::uint8_t* record, int field) {
    std::int32_t value = 0;
    bool blank = true;
    EXPECT_EQ(engine_.GetField(cursor, field, record, &value, blank), engOK);
    EXPECT_FALSE(blank);
    return value;
  }

  // server_ is null when no test server exists. db_ is passed by reference to OpenDatabase and
  // CloseDatabase, which set it.
  const testsupport::TestServer* server_ = nullptr;
  TmySQLEngine engine_;
  TNativeConnect* db_ = nullptr;
};

// Each case passes a null handle, a null buffer or an out-of-range argument, and checks that the
// engine returns the matching code instead of failing some other way. The open table cursor
// supplies a valid handle for the cases that test only a missing buffer or a bad field number.
TEST_F(Facade, MissingHandlesAndBuffersGiveTheirCodes) {
  TNativeDataSet* cursor = nullptr;
  ASSERT_EQ(engine_.OpenTable(db_, "fac_items", "", 0, -1, cursor), engOK);
  auto record = RecordFor(cursor);
  // These null handles are lvalues, so entry points that take a handle by reference can be called
  // with a null one.
  TNativeConnect* noDatabase = nullptr;
  TNativeDataSet* noCursor = nullptr;
  std::int64_t rows = 0;
  std::int32_t number = 0;
  std::uint32_t size = 0;
  bool blank = false;
  TTransactionInfo info;
  TCursorProperties properties;
  // A zeroed bookmark is enough here, because only the null second bookmark is under test.
  std::uint8_t bookmark[kBookmarkSize] = {};

  // Every lambda captures by reference, so all the cases must run before cursor is closed at the
  // end of the test.
  const struct {
    const char* what;
    std::function<TEngineResult()> call;
    TEngineResult expected;
  } cases[] = {
      {"ExecuteDirect without database", [&] { return engine_.ExecuteDirect(nullptr, "SELECT 1", rows); },
       engInvalidHandle},
      {"BeginTransaction without database",
       [&] { return engine_.BeginTransaction(nullptr, tiReadCommitted, noDatabase); }, engInvalidHandle},
      {"EndTransaction without database", [&] { return engine_.EndTransaction(nullptr, 1); }, engInvalidHandle},
      {"GetTransactionInfo without database", [&] { return engine_.GetTransactionInfo(nullptr, info); },
       engInvalidHandle},
      {"GetCharacterSet without database", [&] { return engine_.GetCharacterSet(nullptr, number); },
       engInvalidHandle},
      {"CheckTableExists without database", [&] { return engine_.CheckTableExists(nullptr, "fac_items"); },
       engInvalidHandle},
      {"OpenTable without database", [&] { return engine_.OpenTable(nullptr, "fac_items", "", 0, -1, noCursor); },
       engInvalidHandle},
      {"AllocateStatement without database", [&] { return engine_.AllocateStatement(nullptr, noCursor); },
       engInvalidHandle},
      {"CloseDatabase without database", [&] { return engine_.CloseDatabase(noDatabase); }, engInvalidHandle},
      {"OpenTable without a name", [&] { return engine_.OpenTable(db_, "", "", 0, -1, noCursor); },
       engInvalidParameter},
      {"OpenTable on a missing table", [&] { return engine_.OpenTable(db_, "fac_absent", "", 0, -1, noCursor); },
       engNativeError},
      {"PrepareStatement without statement", [&] { return engine_.PrepareStatement(nullptr, "SELECT 1"); },
       engInvalidHandle},
      {"ExecuteStatement without statement", [&] { return engine_.ExecuteStatement(nullptr, &noCursor); },
       engInvalidHandle},
      {"FreeStatement without statement", [&] { return engine_.FreeStatement(noCursor); }, engInvalidHandle},
      {"CloseCursor without cursor", [&] { return engine_.CloseCursor(nullptr); }, engInvalidHandle},
      {"GetNextRecord without cursor", [&] { return engine_.GetNextRecord(nullptr, 0, record.data(), nullptr); },
       engInvalidHandle},
      {"SetToBegin without cursor", [&] { return engine_.SetToBegin(nullptr); }, engInvalidHandle},
      {"GetCursorProperties without cursor", [&] { return engine_.GetCursorProperties(nullptr, properties); },
       engInvalidHandle},
      {"InitRecord without buffer", [&] { return engine_.InitRecord(cursor, nullptr); }, engInvalidParameter},
      {"GetField without record", [&] { return engine_.GetField(cursor, 1, nullptr, &number, blank); },
       engInvalidParameter},
      {"PutField without record", [&] { return engine_.PutField(cursor, 1, nullptr, &number); },
       engInvalidParameter},
      {"GetField beyond the fields", [&] { return engine_.GetField(cursor, 4, record.data(), &number, blank); },
       engInvalidRecordStructure},
      {"GetBookmark without buffer", [&] { return engine_.GetBookmark(cursor, nullptr); }, engInvalidParameter},
      {"SetToBookmark without bookmark", [&] { return engine_.SetToBookmark(cursor, nullptr); },
       engInvalidParameter},
      {"CompareBookmarks without second",
       [&] { return engine_.CompareBookmarks(cursor, bookmark, nullptr, number); }, engInvalidParameter},
      {"GetFieldDescriptors without array", [&] { return engine_.GetFieldDescriptors(cursor, nullptr); },
       engInvalidParameter},
      {"ReadBlock without buffer",
       [&] {
         // ReadBlock updates the row count through a reference, so it needs a local variable. Two
         // rows are requested so that only the null buffer can be the reason for the refusal.
         std::int32_t count = 2;
         return engine_.ReadBlock(cursor, count, nullptr);
       },
       engInvalidParameter},
      {"GetBlobSize without record", [&] { return engine_.GetBlobSize(cursor, nullptr, 3, size); },
       engInvalidParameter},
      {"GetBlobSize of a non-BLOB", [&] { return engine_.GetBlobSize(cursor, record.data(), 2, size); },
       engNotABlob},
      {"GetRecord before any move", [&] { return engine_.GetRecord(cursor, 0, record.data(), nullptr); },
       engNoCurrentRecord},
  };
  // SCOPED_TRACE tags any failure inside the loop with the case's description.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.expected);
  }
  EXPECT_EQ(engine_.CurrentHandle, db_);  // failed handle checks leave the current handle
  // Closes the table cursor opened at the start, which the buffer cases used.
  EXPECT_EQ(engine_.CloseCursor(cursor), engOK);
}

TEST_F(Facade, LastErrorFieldsAfterNativeAndEngineErrors) {
  std::int64_t rows = 0;
  // The misspelled keyword makes the server reject the text. The engine then returns
  // engNativeError and copies the server's number and message into LastError.
  EXPECT_EQ(engine_.ExecuteDirect(db_, "SELEC 1", rows), engNativeError);
  EXPECT_EQ(engine_.LastError.LastNativeError, 1064);
  EXPECT_NE(engine_.LastError.LastErrorText.find("SQL syntax"), std::string::npos) << engine_.LastError.LastErrorText;
  // CheckResult turns a failure code and the last-error record into an EmySQLDatabaseError.
  // Reaching ADD_FAILURE means it returned without throwing.
  try {
    CheckResult(engNativeError, engine_.LastError);
    ADD_FAILURE() << "no exception";
  } catch (const EmySQLDatabaseError& e) {
    // rfind with position 0 tests for a prefix: the message must begin with the native code on its
    // own CRLF-ended line.
    EXPECT_EQ(std::string(e.what()).rfind("MySQL Error Code: (1064)\r\n", 0), 0u) << e.what();
    EXPECT_EQ(e.NativeError, 1064);
  }

  // A success leaves the fields alone.
  EXPECT_EQ(engine_.ExecuteDirect(db_, "DO 1", rows), engOK);
  EXPECT_EQ(engine_.LastError.LastNativeError, 1064);

  // The engine's own error replaces the server's number.
  EXPECT_EQ(engine_.CheckTableExists(db_, "fac_absent"), engNoSuchTable);
  // engNoSuchTable is the engine's own result, so the native number is reset to 0 and the text
  // becomes the table name.
  EXPECT_EQ(engine_.LastError.LastNativeError, 0);
  EXPECT_EQ(engine_.LastError.LastErrorText, "fac_absent");
  try {
    CheckResult(engNoSuchTable, engine_.LastError);
    ADD_FAILURE() << "no exception";
  } catch (const EmySQLDatabaseError& e) {
    // The exception text joins the engine's code, the table name followed by a space, and a fixed
    // description, with CRLF between the parts.
    EXPECT_STREQ(e.what(), "DBI Error Code: (10024)\r\nfac_absent \r\nTable does not exist.");
    EXPECT_EQ(e.NativeError, 0);
  }

  // A plain engine error carries no text.
  TNativeDataSet* cursor = Query("SELECT id FROM fac_items WHERE id = 1");
  ASSERT_NE(cursor, nullptr);
  auto record = RecordFor(cursor);
  EXPECT_EQ(engine_.GetNextRecord(cursor, 0, record.data(), nullptr), engOK);
  EXPECT_EQ(engine_.GetNextRecord(cursor, 0, record.data(), nullptr), engAtEndOfTable);
  // Reaching the end also rewrites LastError: the table name left by CheckTableExists is replaced
  // by empty text.
  EXPECT_EQ(engine_.LastError.LastNativeError, 0);
  EXPECT_EQ(engine_.LastError.LastErrorText, "");
  // FreeStatement takes the handle by reference and sets it to null. Freeing the cursor that Query
  // returned frees the statement too, because they are one object.
  EXPECT_EQ(engine_.FreeStatement(cursor), engOK);
  EXPECT_EQ(cursor, nullptr);

  // A refused login: the native error, and no handle.
  TmySQLEngine other;
  TNativeConnect* refused = nullptr;
  EXPECT_EQ(other.OpenDatabase(0, ParamsFor(*server_, "wrong"), refused), engNativeError);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(other.CurrentHandle, nullptr);
  EXPECT_EQ(other.LastError.LastNativeError, 1045);
  EXPECT_NE(other.LastError.LastErrorText.find("Access denied"), std::string::npos);
}

TEST_F(Facade, StatementsWithAndWithoutRows) {
  TNativeDataSet* statement = nullptr;
  ASSERT_EQ(engine_.AllocateStatement(db_, statement), engOK);
  ASSERT_EQ(engine_.PrepareStatement(statement, "SELECT id, name FROM fac_items ORDER BY id"), engOK);
  // Preparing marks the handle as a statement. Executing it with a cursor request then hands back
  // the same object as the cursor.
  EXPECT_TRUE(statement->IsStatement);
  TNativeDataSet* cursor = nullptr;
  ASSERT_EQ(engine_.ExecuteStatement(statement, &cursor), engOK);
  EXPECT_EQ(cursor, statement);
  EXPECT_TRUE(cursor->IsStatement);

  TCursorProperties properties;
  ASSERT_EQ(engine_.GetCursorProperties(cursor, properties), engOK);
  // Two columns are selected, so the cursor reports two fields.
  EXPECT_EQ(testsupport::Unpacked(properties.FieldCount), 2);
  EXPECT_EQ(testsupport::Unpacked(properties.BookmarkSize), 8);
  EXPECT_EQ(testsupport::Unpacked(properties.ConstantAllOnes), 0xFFFF);
  EXPECT_EQ(testsupport::Unpacked(properties.ConstantLowByte), 0x00FF);
  // One descriptor is filled per field, and index 0 describes field 1. So descriptors[1] is the
  // name column, which GetField addresses as field 2.
  std::vector<TFieldDescriptor> descriptors(properties.FieldCount);
  ASSERT_EQ(engine_.GetFieldDescriptors(cursor, descriptors.data()), engOK);
  EXPECT_STREQ(descriptors[1].FieldName, "name");
  EXPECT_EQ(testsupport::Unpacked(descriptors[1].FieldType), fldZSTRING);

  std::vector<std::uint8_t> record(properties.RecordBufferSize);
  TRecordProperties numbers{};
  std::vector<std::string> names;
  // The loop stops at the first result that is not engOK, which is normally engAtEndOfTable.
  // numbers receives each row's RecordNumber, counted from 1.
  while (engine_.GetNextRecord(cursor, 0, record.data(), &numbers) == engOK) {
    // The buffer is sized by the column's FieldLength. Because the field is a zero-terminated
    // string, name.data() can be appended as C text.
    std::vector<char> name(descriptors[1].FieldLength);
    bool blank = true;
    ASSERT_EQ(engine_.GetField(cursor, 2, record.data(), name.data(), blank), engOK);
    names.push_back(std::to_string(IntField(cursor, record.data(), 1)) + ":" + name.data() + "@" +
                    std::to_string(numbers.RecordNumber));
  }
  // Each entry is id, name and record number. "2:two@2", for example, is the second row, read
  // second.
  EXPECT_EQ(names, (std::vector<std::string>{"1:one@1", "2:two@2", "3:three@3"}));
  EXPECT_EQ(engine_.FreeStatement(statement), engOK);
  EXPECT_EQ(statement, nullptr);

  // A statement that gives no rows, run through a cursor request: success, no cursor.
  ASSERT_EQ(engine_.AllocateStatement(db_, statement), engOK);
  ASSERT_EQ(engine_.PrepareStatement(statement, "UPDATE fac_items SET name = 'uno' WHERE id = 1"), engOK);
  // cursor is given a non-null value first. The check below then proves that ExecuteStatement
  // writes null when the statement returns no rows, rather than just leaving the variable alone.
  cursor = reinterpret_cast<TNativeDataSet*>(statement);
  EXPECT_EQ(engine_.ExecuteStatement(statement, &cursor), engOK);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(engine_.FreeStatement(statement), engOK);

  // Without a cursor request: the rows affected are the property's.
  ASSERT_EQ(engine_.AllocateStatement(db_, statement), engOK);
  ASSERT_EQ(engine_.PrepareStatement(statement, "UPDATE fac_items SET name = CONCAT(name, '!') WHERE id > 1"), engOK);
  // A null cursor request runs the statement without a result set. The affected count is then read
  // from property 0x50014: rows 2 and 3 match id > 1, which gives 2. The length reports 4 bytes
  // written.
  EXPECT_EQ(engine_.ExecuteStatement(statement, nullptr), engOK);
  std::int32_t affected = 0;
  std::uint32_t length = 0;
  EXPECT_EQ(engine_.GetProperty(statement, 0x50014, &affected, sizeof affected, length), engOK);
  EXPECT_EQ(affected, 2);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(engine_.FreeStatement(statement), engOK);

  // A failing statement: the server's error, and the statement can still be freed.
  ASSERT_EQ(engine_.AllocateStatement(db_, statement), engOK);
  // Preparing succeeds even though the table does not exist. The server's error only appears when
  // the statement is executed.
  ASSERT_EQ(engine_.PrepareStatement(statement, "SELECT * FROM fac_absent"), engOK);
  EXPECT_EQ(engine_.ExecuteStatement(statement, &cursor), engNativeError);
  EXPECT_EQ(engine_.LastError.LastNativeError, 1146);
  EXPECT_EQ(engine_.FreeStatement(statement), engOK);
}

TEST_F(Facade, PrepareStatementIsTraced) {
  // Returning 1 from MonitorCount and true for every category makes the hook send all traces here.
  // The vector and mutex are shared_ptrs because the hook takes ownership of the recorder, while
  // the test keeps its own references to read the traces after detaching.
  struct Recorder : TMonitorPublisher {
    std::int32_t MonitorCount() const override { return 1; }
    bool CategoryWanted(TTraceCategory) const override { return true; }
    void Publish(TMySQLTraceObject trace) override {
      // Publish and the reading loop at the end of the test lock the same shared mutex.
      std::lock_guard lock(*mutex);
      traces->push_back(std::move(trace));
    }
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<TMySQLTraceObject>> traces = std::make_shared<std::vector<TMySQLTraceObject>>();
  };
  auto recorder = std::make_unique<Recorder>();
  auto traces = recorder->traces;
  auto mutex = recorder->mutex;
  MonitorHook()->AttachPublisher(std::move(recorder));
  TNativeDataSet* statement = nullptr;
  ASSERT_EQ(engine_.AllocateStatement(db_, statement), engOK);
  EXPECT_EQ(engine_.PrepareStatement(statement, "SELECT 42 AS answer"), engOK);
  // Attaching nullptr detaches the recorder. The traces and mutex copies taken above keep the
  // recorded data alive after that.
  MonitorHook()->AttachPublisher(nullptr);
  EXPECT_EQ(engine_.FreeStatement(statement), engOK);

  std::lock_guard lock(*mutex);
  int prepares = 0;
  for (const TMySQLTraceObject& t : *traces) {
    if (t.Category != TTraceCategory::Prepare) continue;
    ++prepares;
    EXPECT_NE(t.StatementText.find("SELECT 42 AS answer"), std::string::npos) << t.StatementText;
  }
  // Exactly one Prepare trace is recorded, and the loop has already checked that it carries the
  // statement text.
  EXPECT_EQ(prepares, 1);
}

TEST_F(Facade, PositioningBookmarksAndBlocks) {
  TNativeDataSet* cursor = nullptr;
  ASSERT_EQ(engine_.OpenTable(db_, "fac_items", "", 0, -1, cursor), engOK);
  auto record = RecordFor(cursor);
  std::int64_t count = 0;
  // The count matches the three rows inserted in SetUp.
  EXPECT_EQ(engine_.GetRecordCount(cursor, count), engOK);
  EXPECT_EQ(count, 3);

  // Backwards off the start: from before the first row, and moving back from the first row.
  EXPECT_EQ(engine_.SetToBegin(cursor), engOK);
  EXPECT_EQ(engine_.GetPriorRecord(cursor, 0, record.data(), nullptr), engAtBeginOfTable);
  EXPECT_EQ(engine_.GetNextRecord(cursor, 0, record.data(), nullptr), engOK);
  EXPECT_EQ(engine_.GetPriorRecord(cursor, 0, record.data(), nullptr), engAtBeginOfTable);
  // SetToEnd places the cursor after the last row. Moving forward then gives the end code, and
  // moving back gives row 3.
  EXPECT_EQ(engine_.SetToEnd(cursor), engOK);
  EXPECT_EQ(engine_.GetNextRecord(cursor, 0, record.data(), nullptr), engAtEndOfTable);
  EXPECT_EQ(engine_.GetPriorRecord(cursor, 0, record.data(), nullptr), engOK);
  EXPECT_EQ(IntField(cursor, record.data(), 1), 3);

  // Each bookmark is a kBookmarkSize-byte buffer that the engine fills for the current row. last
  // marks row 3, where the cursor now stands.
  std::uint8_t last[kBookmarkSize], first[kBookmarkSize];
  EXPECT_EQ(engine_.GetBookmark(cursor, last), engOK);
  // Record numbers start at 1. SetToRecordNumber only moves the cursor, and GetRecord then reads
  // the row it stands on.
  EXPECT_EQ(engine_.SetToRecordNumber(cursor, 1), engOK);
  EXPECT_EQ(engine_.GetRecord(cursor, 0, record.data(), nullptr), engOK);
  EXPECT_EQ(IntField(cursor, record.data(), 1), 1);
  EXPECT_EQ(engine_.GetBookmark(cursor, first), engOK);
  std::int32_t order = 0;
  EXPECT_EQ(engine_.CompareBookmarks(cursor, first, last, order), engOK);
  // -1 means the first bookmark (row 1) comes before the second (row 3).
  EXPECT_EQ(order, -1);
  EXPECT_EQ(engine_.SetToBookmark(cursor, last), engOK);
  EXPECT_EQ(engine_.GetRecord(cursor, 0, record.data(), nullptr), engOK);
  EXPECT_EQ(IntField(cursor, record.data(), 1), 3);

  // A block larger than the rows: every row read, the end of the table is the result.
  const std::size_t size = record.size();
  // The block holds five records of size bytes each, back to back. read goes in as the number of
  // rows wanted and comes back as the number read.
  std::vector<std::uint8_t> block(size * 5);
  std::int32_t read = 5;
  EXPECT_EQ(engine_.SetToBegin(cursor), engOK);
  EXPECT_EQ(engine_.ReadBlock(cursor, read, block.data()), engAtEndOfTable);
  EXPECT_EQ(read, 3);
  // The third record starts at offset 2 * size, and it holds id 3.
  EXPECT_EQ(IntField(cursor, block.data() + 2 * size, 1), 3);

  // BLOB values through the record.
  EXPECT_EQ(engine_.SetToRecordNumber(cursor, 1), engOK);
  EXPECT_EQ(engine_.GetRecord(cursor, 0, record.data(), nullptr), engOK);
  std::uint32_t blobSize = 0, got = 0;
  // Field 3 is the note column. Row 1 holds 'first', five bytes, as the size check shows.
  EXPECT_EQ(engine_.OpenBlob(cursor, record.data(), 3), engOK);
  EXPECT_EQ(engine_.GetBlobSize(cursor, record.data(), 3, blobSize), engOK);
  EXPECT_EQ(blobSize, 5u);
  char text[8] = {};
  // Reading three bytes from offset 1 of 'first' gives "irs". text was zeroed, so the result is
  // terminated for EXPECT_STREQ.
  EXPECT_EQ(engine_.GetBlob(cursor, record.data(), 3, 1, 3, text, got), engOK);
  EXPECT_EQ(got, 3u);
  EXPECT_STREQ(text, "irs");
  EXPECT_EQ(engine_.PutBlob(cursor, record.data(), 3, 0, 2, "FI"), engOK);
  EXPECT_EQ(engine_.GetBlobSize(cursor, record.data(), 3, blobSize), engOK);
  // The size after writing two bytes at offset 0 is 2, not 5: the value was replaced rather than
  // overwritten in place.
  EXPECT_EQ(blobSize, 2u);
  EXPECT_EQ(engine_.TruncateBlob(cursor, record.data(), 3, 1), engOK);
  EXPECT_EQ(engine_.GetBlobSize(cursor, record.data(), 3, blobSize), engOK);
  EXPECT_EQ(blobSize, 1u);
  // FreeBlob is paired with the OpenBlob above on the same record and field.
  EXPECT_EQ(engine_.FreeBlob(cursor, record.data(), 3), engOK);

  // Fields written into a fresh record, and the cursor forgetting it before it is freed.
  auto fresh = std::make_unique<std::vector<std::uint8_t>>(size);
  // InitRecord makes the new buffer the cursor's CurrentRecord and leaves field 1 blank, as the
  // next checks show.
  EXPECT_EQ(engine_.InitRecord(cursor, fresh->data()), engOK);
  EXPECT_EQ(cursor->CurrentRecord, fresh->data());
  const std::int32_t seven = 7;
  bool blank = false;
  // Blankness is reported even without a destination, because the value pointer is null.
  EXPECT_EQ(engine_.GetField(cursor, 1, fresh->data(), nullptr, blank), engOK);
  EXPECT_TRUE(blank);
  EXPECT_EQ(engine_.PutField(cursor, 1, fresh->data(), &seven), engOK);
  EXPECT_EQ(IntField(cursor, fresh->data(), 1), 7);
  // Forgetting a buffer that is not the current record leaves CurrentRecord alone. Forgetting the
  // current one clears it, so after reset() the cursor points at no freed memory.
  EXPECT_EQ(engine_.ForgetRecordBuffer(cursor, record.data()), engOK);
  EXPECT_EQ(cursor->CurrentRecord, fresh->data());
  EXPECT_EQ(engine_.ForgetRecordBuffer(cursor, fresh->data()), engOK);
  EXPECT_EQ(cursor->CurrentRecord, nullptr);
  fresh.reset();

  TValidityCheck check{};
  // Field 1 is id, the table's primary key, and its validity check reports it as required.
  EXPECT_EQ(engine_.GetValidityCheck(cursor, 1, check), engOK);
  EXPECT_EQ(check.Required, kTrueWord);
  // RecordHeld is set directly, so the call below has a held record to release.
  cursor->RecordHeld = true;
  EXPECT_EQ(engine_.ReleaseRecordLock(cursor), engOK);
  EXPECT_FALSE(cursor->RecordHeld);
  EXPECT_EQ(engine_.CloseCursor(cursor), engOK);
}

TEST_F(Facade, Properties) {
  TNativeDataSet* cursor = nullptr;
  ASSERT_EQ(engine_.OpenTable(db_, "fac_items", "", 0, -1, cursor), engOK);
  // Each row gives the property, the capacity offered, the value expected and the byte count the
  // engine should report as written.
  const struct {
    std::uint32_t property;
    std::uint32_t capacity;
    std::uint32_t value;
    std::uint32_t length;
  } reads[] = {
      {0, 4, 23, 2},           // version
      {0x40000, 4, 23, 2},     // only the low word counts
      {5, 4, 0, 4},            //
      {15, 4, 3, 4},           // fields; the capacity is the length
      {15, 8, 3, 8},           //
      {0x50014, 4, 0, 4},      // rows affected: none yet
      {23, 4, 0, 1},           // no-refresh flag
      {33, 4, 0xAAAAAAAA, 0},  // nothing to read
      {999, 4, 0xAAAAAAAA, 0},
  };
  // Filling the buffer with 0xAA and presetting length to 99 shows which bytes, and which length,
  // the call actually wrote.
  for (const auto& r : reads) {
    SCOPED_TRACE(r.property);
    std::uint8_t value[8];
    std::memset(value, 0xAA, sizeof value);
    std::uint32_t length = 99;
    ASSERT_EQ(engine_.GetProperty(cursor, r.property, value, r.capacity, length), engOK);
    EXPECT_EQ(length, r.length);
    std::uint32_t number = 0xAAAAAAAA;
    // Only the bytes reported as written, at most four, are copied over the 0xAA pattern. For
    // lengths 2 and 1 the masks then discard the pattern bytes above them, so the number compares
    // as the written value alone.
    std::memcpy(&number, value, r.length == 0 ? 0 : std::min<std::uint32_t>(r.length, 4));
    if (r.length == 2) number &= 0xFFFF;
    if (r.length == 1) number &= 0xFF;
    EXPECT_EQ(number, r.value);
  }

  // A buffer too small for the value is refused, not overrun.
  std::uint8_t small[2] = {0xAA, 0xAA};
  std::uint32_t length = 99;
  // The value of property 20 needs more than the two bytes offered, so the call is refused and the
  // reported length is reset to 0. A null buffer with room claimed for 4 bytes is refused as well.
  EXPECT_EQ(engine_.GetProperty(cursor, 20, small, sizeof small, length), engInvalidParameter);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(engine_.GetProperty(cursor, 20, nullptr, 4, length), engInvalidParameter);

  // Any nonzero value turns NoRefresh on, and it reads back as 1, so -1 in becomes 1 out.
  EXPECT_TRUE(engine_.SetIntProperty(cursor, 23, -1));
  EXPECT_TRUE(cursor->NoRefresh);
  EXPECT_EQ(engine_.GetIntProperty(cursor, 23), 1);
  EXPECT_TRUE(engine_.SetIntProperty(cursor, 23, 0));
  EXPECT_FALSE(cursor->NoRefresh);
  // For property 33, 0 selects read-only and nonzero selects read-write. Writing property 0x50014
  // moves PositionState to psAfterChange.
  EXPECT_TRUE(engine_.SetIntProperty(cursor, 33, 0));
  EXPECT_EQ(cursor->OpenMode, omReadOnly);
  EXPECT_TRUE(engine_.SetIntProperty(cursor, 33, -1));
  EXPECT_EQ(cursor->OpenMode, omReadWrite);
  EXPECT_TRUE(engine_.SetIntProperty(cursor, 0x50014, 1));
  EXPECT_EQ(cursor->PositionState, psAfterChange);
  EXPECT_TRUE(engine_.SetIntProperty(cursor, 0x1234, 5));  // accepted and ignored
  EXPECT_EQ(engine_.GetIntProperty(cursor, 15), 3);

  // A missing handle: 9986, and the last error stays as it was.
  std::int64_t rows = 0;
  // A server error is raised first. The null-handle property calls below can then be shown to
  // leave LastError as it was.
  EXPECT_EQ(engine_.ExecuteDirect(db_, "SELEC", rows), engNativeError);
  std::int32_t value = 0;
  EXPECT_EQ(engine_.GetProperty(nullptr, 20, &value, sizeof value, length), engInvalidParameter);
  EXPECT_EQ(engine_.SetProperty(nullptr, 23, 1), engInvalidParameter);
  EXPECT_EQ(engine_.GetIntProperty(nullptr, 15), 0);
  EXPECT_FALSE(engine_.SetIntProperty(nullptr, 23, 1));
  EXPECT_EQ(engine_.LastError.LastNativeError, 1064);
  EXPECT_EQ(engine_.CloseCursor(cursor), engOK);
}

TEST_F(Facade, TransactionsAndConnectionCalls) {
  TNativeConnect* transaction = nullptr;
  // The transaction handle returned is the connection itself.
  ASSERT_EQ(engine_.BeginTransaction(db_, tiRepeatableRead, transaction), engOK);
  EXPECT_EQ(transaction, db_);
  TTransactionInfo info;
  EXPECT_EQ(engine_.GetTransactionInfo(db_, info), engOK);
  EXPECT_EQ(info.State, 1u);
  // The delete runs inside the transaction. The rollback below restores the rows, and the COUNT(*)
  // at the end still sees 3.
  Exec("DELETE FROM fac_items");
  EXPECT_EQ(engine_.EndTransaction(db_, -1), engOK);  // rolls back
  EXPECT_EQ(engine_.GetTransactionInfo(db_, info), engOK);
  EXPECT_EQ(info.State, 0u);
  std::int64_t rows = 0;
  EXPECT_EQ(engine_.ExecuteDirect(db_, "UPDATE fac_items SET name = name", rows), engOK);
  // The upper-case name is still found on this server.
  EXPECT_EQ(engine_.CheckTableExists(db_, "FAC_ITEMS"), engOK);
  std::int32_t charset = -1;
  EXPECT_EQ(engine_.GetCharacterSet(db_, charset), engOK);
  EXPECT_GE(charset, 0);

  TNativeDataSet* cursor = Query("SELECT COUNT(*) FROM fac_items");
  ASSERT_NE(cursor, nullptr);
  auto record = RecordFor(cursor);
  ASSERT_EQ(engine_.GetNextRecord(cursor, 0, record.data(), nullptr), engOK);
  std::int64_t count = 0;
  bool blank = true;
  // COUNT(*) is read into an int64 value.
  ASSERT_EQ(engine_.GetField(cursor, 1, record.data(), &count, blank), engOK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(engine_.CloseCursor(cursor), engOK);
}

TEST_F(Facade, ClosingTheDatabaseFreesItsTableCursors) {
  TNativeDataSet *first = nullptr, *second = nullptr, *closed = nullptr, *statement = nullptr;
  ASSERT_EQ(engine_.OpenTable(db_, "fac_items", "", 0, -1, first), engOK);
  // Opened with 1 and 1 instead of 0 and -1, this cursor counts one record, while the other
  // cursors count three.
  ASSERT_EQ(engine_.OpenTable(db_, "fac_items", "", 1, 1, second), engOK);
  ASSERT_EQ(engine_.OpenTable(db_, "fac_items", "", 0, -1, closed), engOK);
  EXPECT_EQ(db_->OpenCursors.Count(), 3);
  // A closed cursor leaves the list, so the connection does not free it again.
  EXPECT_EQ(engine_.CloseCursor(closed), engOK);
  EXPECT_EQ(db_->OpenCursors.Count(), 2);
  std::int64_t count = 0;
  EXPECT_EQ(engine_.GetRecordCount(second, count), engOK);
  EXPECT_EQ(count, 1);
  statement = Query("SELECT id FROM fac_items");
  ASSERT_NE(statement, nullptr);
  // The table is dropped before closing, so the close has to free table cursors whose table no
  // longer exists.
  Exec("DROP TABLE fac_items");

  // CloseDatabase frees the two table cursors still listed in OpenCursors and sets both db_ and
  // CurrentHandle to null. TearDown then skips its cleanup.
  EXPECT_EQ(engine_.CloseDatabase(db_), engOK);
  EXPECT_EQ(db_, nullptr);
  EXPECT_EQ(engine_.CurrentHandle, nullptr);
  // Statement cursors belong to their caller and are freed by it.
  EXPECT_EQ(engine_.FreeStatement(statement), engOK);
}

}  // namespace
