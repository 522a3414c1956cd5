// INSERT, UPDATE and DELETE written from record buffers and sent to the server; the
// changed row found again after the re-query.
#include <gtest/gtest.h>

#include <mutex>

#include "editing_support.h"
#include "mysql/monitor/monitor_hook.h"
#include "mysql/engine/sql_values.h"
#include "platform/date_time.h"

namespace {

using namespace edttest;

// Plain fixture: a connection to the test server, or a skip without one.
class Editing : public curtest::ConnectedTest {};

TEST_F(Editing, InsertWritesOnlySetFieldsAndFindsTheNewRowByItsInsertId) {
  // Two rows exist, so the next auto-increment id is 3.
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt_ins",
                        "CREATE TABLE edt_ins (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20),"
                        " qty INT DEFAULT 7)",
                        "INSERT INTO edt_ins (name) VALUES ('x'), ('y')"});
  // The empty second argument gives the table's own order; edt7_auto passes an index name there
  // instead.
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt_ins", "", 0, -1);
  auto record = EmptyRecord(*cursor);
  // Only name is set, so only name is written and qty keeps its server default of 7.
  cursor->PutField(2, record.data(), "O'Brien");
  cursor->InsertRecord(0, record.data());

  // The quote is escaped with a backslash, since the session mode is the default here.
  EXPECT_EQ(cursor->LastChangeText, "INSERT INTO `edt_ins` (`name`) VALUES ('O\\'Brien')");
  EXPECT_EQ(cursor->RowsAffected, 1);
  EXPECT_EQ(cursor->LastInsertId, 3u);
  EXPECT_EQ(cursor->PositionState, psOnRow);
  // RecNo counts from 0: the new row, id 3, is the third row, so 2.
  EXPECT_EQ(cursor->Result->RecNo(), 2);
  EXPECT_EQ(ReadBack(*srv_, "select * from edt_ins where id = 3"), (std::vector<std::string>{"3|O'Brien|7"}));

  // The cursor reads the new row next.
  auto row = CurrentRow(*cursor);
  // RawText reads the NUL-terminated text behind the presence byte.
  EXPECT_EQ(RawText(*cursor, row, 2), "O'Brien");

  // A record without values still adds a row, of defaults.
  auto blank = EmptyRecord(*cursor);
  // With no field set the column list is empty, and the server fills in every default.
  cursor->AppendRecord(blank.data());
  EXPECT_EQ(cursor->LastChangeText, "INSERT INTO `edt_ins` () VALUES ()");
  EXPECT_EQ(ReadBack(*srv_, "select * from edt_ins where id = 4"), (std::vector<std::string>{"4|NULL|7"}));
  // Id 4 is the fourth row, so RecNo 3.
  EXPECT_EQ(cursor->Result->RecNo(), 3);
}

TEST_F(Editing, LiteralsOfEveryKindReachTheServerIntact) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt_types",
                        "CREATE TABLE edt_types (id INT PRIMARY KEY, yn ENUM('Y','N'), tf ENUM('T','F'),"
                        " tags SET('a','b','c'), d DATE, t TIME, ts DATETIME, f DOUBLE, s SMALLINT,"
                        " big BIGINT UNSIGNED, txt VARCHAR(40), note BLOB)"});
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt_types", "", 0, -1);
  auto record = EmptyRecord(*cursor);
  // Each SetRaw stores the value in record format, marking the field set and changed, so every
  // column goes into the INSERT.
  SetRaw<std::int32_t>(*cursor, record, 1, 1);
  // yn holds 1 and tf 0; the statement below writes them as 'y' and 'f', and the server reads back
  // 'Y' and 'F'.
  SetRaw<std::uint16_t>(*cursor, record, 2, 1);
  SetRaw<std::uint16_t>(*cursor, record, 3, 0);
  // The SET value "a,c" is written in the INSERT as 5, i.e. bit 1 for 'a' plus bit 4 for 'c'.
  cursor->PutField(4, record.data(), "a,c");
  // Dates and times are doubles built by EncodeDate and EncodeTime; the INSERT formats them as
  // DATE, TIME and DATETIME literals.
  SetRaw<double>(*cursor, record, 5, EncodeDate(2024, 2, 29));
  SetRaw<double>(*cursor, record, 6, EncodeTime(13, 5, 9, 0));
  SetRaw<double>(*cursor, record, 7, EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 0));
  SetRaw<double>(*cursor, record, 8, 1234.5625);
  SetRaw<std::int16_t>(*cursor, record, 9, -12);
  SetRaw<std::uint64_t>(*cursor, record, 10, 18446744073709551615ull);
  cursor->PutField(11, record.data(), "tab\there \"q\" back\\slash");
  // Five bytes: 'a', NUL, quote, 'b', backslash, i.e. hex 610027625C.
  const std::string bytes("a\0'b\\", 5);
  cursor->PutBlob(12, record.data(), 0, static_cast<std::uint32_t>(bytes.size()), bytes.data());
  cursor->InsertRecord(0, record.data());

  // Inside the strings the tab, double quotes and backslash each get a backslash, and so do the
  // NUL, quote and backslash in the BLOB.
  EXPECT_EQ(cursor->LastChangeText,
            "INSERT INTO `edt_types` (`id`, `yn`, `tf`, `tags`, `d`, `t`, `ts`, `f`, `s`, `big`, `txt`, `note`) "
            "VALUES (1, 'y', 'f', 5, '2024-02-29', '13:05:09', '1999-12-31 23:59:58', 1234.5625, -12, "
            "18446744073709551615, 'tab\\there \\\"q\\\" back\\\\slash', 'a\\0\\'b\\\\')");
  // The BLOB is read back as hex, cast to text, so the NUL can be compared.
  EXPECT_EQ(ReadBack(*srv_, "select id, yn, tf, tags, d, t, ts, f, s, big, txt, cast(hex(note) as char(20)) from edt_types"),
            (std::vector<std::string>{"1|Y|F|a,c|2024-02-29|13:05:09|1999-12-31 23:59:58|1234.5625|-12|"
                                      "18446744073709551615|tab\there \"q\" back\\slash|610027625C"}));
  // Frees the BLOB data PutBlob attached to the record.
  cursor->FreeBlob(12, record.data());

  // An update writes SET fields as text; booleans flip their letters.
  auto before = CurrentRow(*cursor);
  auto after = before;
  // The changed flags are cleared on the copy, so only the three fields set below count as
  // changed.
  for (int k = 1; k <= cursor->FieldCount(); ++k) SetChangedFlag(after.data() + cursor->FieldAt(k).Descriptor.NullOffset, false);
  SetRaw<std::uint16_t>(*cursor, after, 2, 0);
  SetRaw<std::uint16_t>(*cursor, after, 3, 1);
  cursor->PutField(4, after.data(), "b,c");
  cursor->ModifyRecord(before.data(), after.data());
  // In an UPDATE the SET column is written as quoted text ('b,c'), not as the 5 of the INSERT; the
  // two-letter enums flip to 'n' and 't', and the WHERE uses only the key.
  EXPECT_EQ(cursor->LastChangeText, "UPDATE `edt_types` SET `yn`='n', `tf`='t', `tags`='b,c' WHERE `id`=1");
  EXPECT_EQ(ReadBack(*srv_, "select yn, tf, tags from edt_types"), (std::vector<std::string>{"N|T|b,c"}));
}

TEST_F(Editing, UpdateSendsChangedFieldsOnlyAndIdentifiesTheRowByItsKey) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt_upd", "CREATE TABLE edt_upd (id INT PRIMARY KEY, a INT, b INT)",
                        "INSERT INTO edt_upd VALUES (5,1,1),(7,2,2),(9,3,3)"});
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt_upd", "", 0, -1);
  // Record 2 counting from 1: the row with id 7.
  cursor->SetToRecordNumber(2);
  auto before = CurrentRow(*cursor);
  auto after = before;
  const std::int32_t five = 5;
  // PutField takes a pointer to the value in its record type; only b changes, so only b is in the
  // SET.
  cursor->PutField(3, after.data(), &five);
  cursor->ModifyRecord(before.data(), after.data());
  EXPECT_EQ(cursor->LastChangeText, "UPDATE `edt_upd` SET `b`=5 WHERE `id`=7");
  EXPECT_EQ(cursor->RowsAffected, 1);
  // After the re-query the changed row, still id 7, is found again at RecNo 1.
  EXPECT_EQ(cursor->Result->RecNo(), 1);
  EXPECT_EQ(ReadBack(*srv_, "select * from edt_upd order by id"),
            (std::vector<std::string>{"5|1|1", "7|2|5", "9|3|3"}));

  // Null values, renamed and refused columns.
  before = CurrentRow(*cursor);
  after = before;
  // A null pointer sets the field to NULL.
  cursor->PutField(2, after.data(), nullptr);
  cursor->PutField(3, after.data(), nullptr);
  // The hook gets each column name quoted; refusing `b` drops it from the SET, leaving only `a`.
  cursor->OnCheckSQLField = [](TNativeDataSet&, const std::string& name, bool& allow) { allow = name != "`b`"; };
  cursor->ModifyRecord(before.data(), after.data());
  EXPECT_EQ(cursor->LastChangeText, "UPDATE `edt_upd` SET `a`=NULL WHERE `id`=7");
  // Reset, so later edits write every changed column.
  cursor->OnCheckSQLField = nullptr;

  // Nothing changed: nothing is sent.
  before = CurrentRow(*cursor);
  // Cleared first, so an empty text after the call shows nothing was sent.
  cursor->LastChangeText.clear();
  // The same buffer as both old and new record: nothing is changed.
  cursor->ModifyRecord(before.data(), before.data());
  EXPECT_EQ(cursor->LastChangeText, "");

  // A key moved by the edit is found under its new value.
  after = before;
  const std::int32_t id = 1;
  // The WHERE still uses the old key, 7; after the re-query the rows are 1, 5, 9, so the row now
  // leads and RecNo is 0.
  cursor->PutField(1, after.data(), &id);
  cursor->ModifyRecord(before.data(), after.data());
  EXPECT_EQ(cursor->Result->RecNo(), 0);
  EXPECT_EQ(ReadBack(*srv_, "select * from edt_upd order by id"),
            (std::vector<std::string>{"1|NULL|5", "5|1|1", "9|3|3"}));
}

TEST_F(Editing, TablesWithoutKeyCompareEveryFieldAndChangeOneOfIdenticalRows) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt_nokey",
                        "CREATE TABLE edt_nokey (n INT, s VARCHAR(5) NOT NULL, x VARCHAR(5), note TEXT)",
                        "INSERT INTO edt_nokey VALUES (1,'a',NULL,'t'),(1,'a',NULL,'t'),(2,'b',NULL,NULL)"});
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt_nokey", "", 0, -1);
  auto probe = EmptyRecord(*cursor);
  SetRaw<std::int32_t>(*cursor, probe, 1, 2);
  // A worked condition: n set to 2 gives `n`=2; s is NOT NULL but null in the probe, so it is
  // compared with ''; the nullable x gets IS NULL; the TEXT column note is left out.
  EXPECT_EQ(cursor->WhereConditions(probe.data()), "`n`=2 AND `s`='' AND `x` IS NULL");

  cursor->SetToRecordNumber(2);
  auto row = CurrentRow(*cursor);
  cursor->DeleteRecord(row.data());
  // LIMIT 1, so only one of the two identical rows goes.
  EXPECT_EQ(cursor->LastChangeText, "DELETE FROM `edt_nokey` WHERE `n`=1 AND `s`='a' AND `x` IS NULL LIMIT 1");
  EXPECT_EQ(cursor->RowsAffected, 1);
  EXPECT_EQ(cursor->PositionState, psOnRow);
  // The cursor stays at RecNo 1, where the row (2,'b') now is.
  EXPECT_EQ(cursor->Result->RecNo(), 1);
  EXPECT_EQ(ReadBack(*srv_, "select n, s from edt_nokey order by n"), (std::vector<std::string>{"1|a", "2|b"}));

  // Deleting the last row leaves the cursor on the new last row.
  cursor->SetToRecordNumber(2);
  row = CurrentRow(*cursor);
  cursor->DeleteRecord(row.data());
  // With the last row gone the cursor moves back to the new last row, RecNo 0.
  EXPECT_EQ(cursor->Result->RecNo(), 0);
  EXPECT_EQ(cursor->GetRecordCount(), 1);
}

TEST_F(Editing, RefusalsAndFailuresLeaveRowsAlone) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt_err",
                        "CREATE TABLE edt_err (id INT PRIMARY KEY, name VARCHAR(10), pic TINYBLOB)",
                        "INSERT INTO edt_err VALUES (1,'a',NULL),(2,'b',NULL)"});
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt_err", "", 0, -1);
  auto record = EmptyRecord(*cursor);
  // Id 2 already exists, so the insert breaks the primary key.
  SetRaw<std::int32_t>(*cursor, record, 1, 2);

  // A duplicate key is the server's error; the old rows stay and NoRefresh is cleared.
  cursor->NoRefresh = true;
  try {
    cursor->InsertRecord(0, record.data());
    ADD_FAILURE() << "duplicate accepted";
  } catch (const EmySQLException& e) {
    EXPECT_EQ(e.ErrorCode, engNativeError);
    // 1062 is MySQL's duplicate-entry error, passed on as the native code.
    EXPECT_EQ(e.NativeError, 1062);
  }
  EXPECT_FALSE(cursor->NoRefresh);
  // The old rows are kept: two.
  EXPECT_EQ(cursor->GetRecordCount(), 2);

  // A BLOB longer than its column is refused before anything is sent.
  SetRaw<std::int32_t>(*cursor, record, 1, 3);
  const std::string big(300, 'x');
  // 300 bytes, over the 255 a TINYBLOB holds.
  cursor->PutBlob(3, record.data(), 0, static_cast<std::uint32_t>(big.size()), big.data());
  cursor->LastChangeText.clear();
  try {
    cursor->InsertRecord(0, record.data());
    ADD_FAILURE() << "oversized BLOB accepted";
  } catch (const EmySQLException& e) {
    EXPECT_EQ(e.ErrorCode, engNativeError);
    EXPECT_NE(e.ErrorText.find("Data size exceeds maximum blob field size"), std::string::npos) << e.ErrorText;
  }
  // Refused while the statement is built: no text was recorded.
  EXPECT_EQ(cursor->LastChangeText, "");
  // Frees the BLOB data attached by PutBlob.
  cursor->FreeBlob(3, record.data());

  // Read-only cursors refuse every change.
  cursor->OpenMode = omReadOnly;
  EXPECT_EQ(EngineCode([&] { cursor->InsertRecord(0, record.data()); }), engTableReadOnly);
  EXPECT_EQ(EngineCode([&] { cursor->ModifyRecord(record.data(), record.data()); }), engTableReadOnly);
  EXPECT_EQ(EngineCode([&] { cursor->DeleteRecord(record.data()); }), engTableReadOnly);
  // Both original rows are untouched.
  EXPECT_EQ(ReadBack(*srv_, "select id from edt_err"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(Editing, StatementCursorsWriteOnlyRowsTheyCanIdentify) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt_st", "CREATE TABLE edt_st (id INT PRIMARY KEY, name VARCHAR(10))",
                        "INSERT INTO edt_st VALUES (1,'a'),(2,'b')", "DROP TABLE IF EXISTS edt_st2",
                        "CREATE TABLE edt_st2 (id INT PRIMARY KEY, v INT)", "INSERT INTO edt_st2 VALUES (1, 10)",
                        "DROP TABLE IF EXISTS edt_heap", "CREATE TABLE edt_heap (v INT)"});
  // Opens a statement cursor on a query, for checking which cursors allow edits.
  const auto statement = [&](const std::string& sql) {
    auto cursor = connection_->CreateStatementCursor();
    cursor->SetStatementText(sql);
    cursor->Open();
    return cursor;
  };
  // One table with a primary key, but its key column is not selected: the cursor counts as
  // updatable, yet no row can be identified, so nothing is sent.
  auto names = statement("select name from edt_st");
  // Updatable, yet the key column is missing from the selection, so the ModifyRecord and
  // DeleteRecord below send nothing.
  EXPECT_TRUE(names->IsUpdatable());
  names->SetToRecordNumber(1);
  auto before = CurrentRow(*names);
  auto after = before;
  names->PutField(1, after.data(), "z");
  names->ModifyRecord(before.data(), after.data());
  names->DeleteRecord(before.data());
  EXPECT_EQ(names->LastChangeText, "");

  // Selecting the key lets the row be identified.
  auto rows = statement("select id, name from edt_st where id = 2");
  EXPECT_TRUE(rows->IsUpdatable());
  rows->SetToRecordNumber(1);
  before = CurrentRow(*rows);
  after = before;
  rows->PutField(2, after.data(), "c");
  rows->ModifyRecord(before.data(), after.data());
  // The WHERE uses the selected key column, id.
  EXPECT_EQ(rows->LastChangeText, "UPDATE `edt_st` SET `name`='c' WHERE `id`=2");
  EXPECT_EQ(ReadBack(*srv_, "select name from edt_st order by id"), (std::vector<std::string>{"a", "c"}));

  // A join is not updatable through a statement cursor.
  EXPECT_FALSE(statement("select edt_st.id, v from edt_st join edt_st2 on edt_st.id = edt_st2.id")->IsUpdatable());
  // A keyless table is not updatable through a statement, but the table cursor below is, since
  // keyless table rows are matched on every field.
  EXPECT_FALSE(statement("select v from edt_heap")->IsUpdatable());
  TNativeDataSet* table = connection_->CreateTableCursor("edt_heap", "", 0, -1);
  EXPECT_TRUE(table->IsUpdatable());
}

// Keeps the statement traces the hook publishes.
class StatementRecorder : public TMonitorPublisher {
 public:
  // One monitor, and every category offered: Publish keeps only the Execute traces.
  std::int32_t MonitorCount() const override { return 1; }
  bool CategoryWanted(TTraceCategory) const override { return true; }
  void Publish(TMySQLTraceObject trace) override {
    // The same lock is taken by the test before reading texts.
    std::lock_guard lock(*mutex);
    if (trace.Category == TTraceCategory::Execute) texts->push_back(trace.StatementText);
  }
  // Shared, so the test keeps access to the texts after the recorder is handed to the hook.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::string>> texts = std::make_shared<std::vector<std::string>>();
};

TEST_F(Editing, OnlyUpdatesAreReportedToTheMonitorAndNoRefreshKeepsTheOldRows) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt_mon", "CREATE TABLE edt_mon (id INT PRIMARY KEY, v INT)",
                        "INSERT INTO edt_mon VALUES (1, 1)"});
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt_mon", "", 0, -1);
  auto recorder = std::make_unique<StatementRecorder>();
  auto texts = recorder->texts;
  auto mutex = recorder->mutex;
  // From here every statement the hook traces reaches the recorder.
  MonitorHook()->AttachPublisher(std::move(recorder));

  // NoRefresh skips the re-query: the cursor is left in psAfterChange and still counts one row.
  cursor->NoRefresh = true;
  auto record = EmptyRecord(*cursor);
  SetRaw<std::int32_t>(*cursor, record, 1, 2);
  cursor->InsertRecord(0, record.data());
  EXPECT_EQ(cursor->PositionState, psAfterChange);
  EXPECT_EQ(cursor->GetRecordCount(), 1);
  auto changed = record;
  // The id's changed flag is cleared, so only v is in the SET.
  SetChangedFlag(changed.data() + cursor->FieldAt(1).Descriptor.NullOffset, false);
  SetRaw<std::int32_t>(*cursor, changed, 2, 9);
  cursor->ModifyRecord(record.data(), changed.data());
  // Deletes the row just inserted, so only (1,1) is left at the end.
  cursor->DeleteRecord(changed.data());
  // Detached before the texts are read, so no more traces arrive.
  MonitorHook()->AttachPublisher(nullptr);

  std::lock_guard lock(*mutex);
  std::vector<std::string> updates;
  for (const std::string& text : *texts) {
    // Keeps statements on edt_mon that do not start with "Select", dropping the read queries; only
    // the UPDATE appears among them, not the INSERT or DELETE.
    if (text.find("edt_mon") != std::string::npos && text.rfind("Select", 0) != 0) updates.push_back(text);
  }
  EXPECT_EQ(updates, (std::vector<std::string>{"UPDATE `edt_mon` SET `v`=9 WHERE `id`=2"}));
  EXPECT_EQ(ReadBack(*srv_, "select * from edt_mon"), (std::vector<std::string>{"1|1"}));
}

}  // namespace
