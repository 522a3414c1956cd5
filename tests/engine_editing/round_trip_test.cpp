// Edits whose effect is read back over a second connection: awkward bytes in strings and
// BLOBs, keyless rows identified by such values, BLOB size limits, a new auto-increment row
// found in another order, and an UPDATE whose row has gone.
#include <gtest/gtest.h>

#include <limits>

#include "editing_support.h"
#include "platform/db_errors.h"

namespace {

using namespace edttest;

// Two uppercase hex digits per byte, as the server's hex() writes them, e.g. "\xE9" gives "E9";
// reading bytes as unsigned char keeps high bytes from turning negative.
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

class RoundTrip : public curtest::ConnectedTest {};

// Texts that would end or bend a literal if written unescaped; high-bit bytes as latin1.
const std::vector<std::string> kAwkwardTexts = {
    "O'Brien",  "back\\slash\\", "\\'", "\"dq\"",         "tab\tlf\ncr\r", "x' OR '1'='1",
    "ends \\",  "caf\xE9 \xFF\x80\xA0", "'; DROP TABLE edt7_str; --", "",
};

TEST_F(RoundTrip, AwkwardStringsAndEveryByteOfABlobArriveIntactAndIdentifyTheirRows) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt7_str",
                        "CREATE TABLE edt7_str (id INT PRIMARY KEY, s VARCHAR(40), note BLOB) CHARACTER SET latin1"});
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt7_str", "", 0, -1);
  std::string everyByte;
  // All 256 byte values, 0 to 255, in order.
  for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);

  for (std::size_t k = 0; k < kAwkwardTexts.size(); ++k) {
    auto record = EmptyRecord(*cursor);
    SetRaw<std::int32_t>(*cursor, record, 1, static_cast<std::int32_t>(k + 1));
    cursor->PutField(2, record.data(), kAwkwardTexts[k].c_str());
    // Row 1's BLOB holds all 256 bytes; the others hold their text plus two NULs, so trailing
    // zeros must survive too.
    const std::string blob = k == 0 ? everyByte : kAwkwardTexts[k] + std::string("\0\0", 2);
    cursor->PutBlob(3, record.data(), 0, static_cast<std::uint32_t>(blob.size()), blob.data());
    cursor->InsertRecord(0, record.data());
    cursor->FreeBlob(3, record.data());
    // Both columns are compared as hex so NULs, line breaks and high bytes match exactly;
    // char(600) is room for the 512 hex digits of 256 bytes.
    EXPECT_EQ(ReadBack(*srv_, "select hex(s), cast(hex(note) as char(600)) from edt7_str where id = " + std::to_string(k + 1)),
              (std::vector<std::string>{Hex(kAwkwardTexts[k]) + "|" + Hex(blob)}))
        << k;
  }

  // Updating every string to its reverse, the old value unchanged beside it.
  for (std::size_t k = 0; k < kAwkwardTexts.size(); ++k) {
    cursor->SetToRecordNumber(static_cast<std::int32_t>(k + 1));
    auto before = CurrentRow(*cursor);
    auto after = before;
    // Reversing moves quotes and backslashes, e.g. "\\'" becomes "'\\" with the backslash last;
    // the empty text stays empty.
    const std::string reversed(kAwkwardTexts[k].rbegin(), kAwkwardTexts[k].rend());
    cursor->PutField(2, after.data(), reversed.c_str());
    cursor->ModifyRecord(before.data(), after.data());
    EXPECT_EQ(ReadBack(*srv_, "select hex(s) from edt7_str where id = " + std::to_string(k + 1)),
              (std::vector<std::string>{Hex(reversed)}))
        << k;
  }
  // Ten rows still: each update changed exactly one.
  EXPECT_EQ(ReadBack(*srv_, "select count(*) from edt7_str"), (std::vector<std::string>{"10"}));
}

TEST_F(RoundTrip, KeylessRowsAreFoundByAwkwardValuesAndNulls) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt7_nokey",
                        "CREATE TABLE edt7_nokey (s VARCHAR(40) NOT NULL, n INT, e VARCHAR(5) NOT NULL,"
                        " pic BLOB) CHARACTER SET latin1"});
  std::string values;
  for (std::size_t k = 0; k < kAwkwardTexts.size(); ++k) {
    std::string literal;
    // Hand escaping for the default mode: quotes and backslashes are doubled.
    for (char c : kAwkwardTexts[k]) literal += c == '\'' ? "''" : c == '\\' ? "\\\\" : std::string(1, c);
    // n is NULL and e empty, so the conditions must use IS NULL and ='' ; pic holds 'x'.
    values += std::string(values.empty() ? "" : ",") + "('" + literal + "', NULL, '', 'x')";
  }
  RunSql(*connection_, {"INSERT INTO edt7_nokey VALUES " + values});
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt7_nokey", "", 0, -1);
  ASSERT_EQ(cursor->GetRecordCount(), static_cast<std::int32_t>(kAwkwardTexts.size()));

  // Each row in turn is updated through its own values: n becomes its number.
  for (int k = 1; k <= cursor->GetRecordCount(); ++k) {
    cursor->SetToRecordNumber(k);
    auto before = CurrentRow(*cursor);
    auto after = before;
    const std::int32_t n = k;
    // n becomes the record number, 1 to 10.
    cursor->PutField(2, after.data(), &n);
    cursor->ModifyRecord(before.data(), after.data());
    // On failure the message shows the statement that was sent.
    EXPECT_EQ(cursor->RowsAffected, 1) << k << ": " << cursor->LastChangeText;
  }
  // "10|10": every row got its own n, so no update hit two rows or one row twice.
  EXPECT_EQ(ReadBack(*srv_, "select count(*), count(distinct n) from edt7_nokey where n is not null"),
            (std::vector<std::string>{"10|10"}));

  // And deleted the same way, the BLOB left out of the condition.
  while (cursor->GetRecordCount() > 0) {
    // Always the first row, since each delete removes the front one.
    cursor->SetToRecordNumber(1);
    auto row = CurrentRow(*cursor);
    cursor->DeleteRecord(row.data());
    ASSERT_EQ(cursor->RowsAffected, 1) << cursor->LastChangeText;
    // The BLOB column never appears in the condition.
    EXPECT_EQ(cursor->LastChangeText.find("`pic`"), std::string::npos);
  }
  EXPECT_EQ(ReadBack(*srv_, "select count(*) from edt7_nokey"), (std::vector<std::string>{"0"}));
}

TEST_F(RoundTrip, BlobsUpToTheirColumnSizeAreWrittenLongerOnesRefused) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt7_blob", "CREATE TABLE edt7_blob (id INT PRIMARY KEY, pic TINYBLOB)"});
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt7_blob", "", 0, -1);
  const struct Case {
    std::size_t size;
    bool accepted;
  } cases[] = {{0, true}, {255, true}, {256, false}, {70000, false}};
  std::int32_t id = 0;
  for (const Case& c : cases) {
    auto record = EmptyRecord(*cursor);
    SetRaw<std::int32_t>(*cursor, record, 1, ++id);
    // Each byte is a quote, so the escaped literal grows longer than the data.
    const std::string bytes(c.size, '\'');
    cursor->PutBlob(2, record.data(), 0, static_cast<std::uint32_t>(bytes.size()), bytes.data());
    const TEngineResult code = EngineCode([&] { cursor->InsertRecord(0, record.data()); });
    cursor->FreeBlob(2, record.data());
    EXPECT_EQ(code, c.accepted ? 0 : engNativeError) << c.size;
    // A zero-length BLOB reads back as NULL; a refused row is absent.
    EXPECT_EQ(ReadBack(*srv_, "select length(pic) from edt7_blob where id = " + std::to_string(id)),
              c.accepted ? std::vector<std::string>{c.size ? std::to_string(c.size) : "NULL"}
                         : std::vector<std::string>{})
        << c.size;
  }
}

TEST_F(RoundTrip, FloatsWithoutAnSQLLiteralAreRefusedBeforeAnythingIsSent) {
  // The column named INF is the one an unquoted INF literal would refer to.
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt7_flt", "CREATE TABLE edt7_flt (id INT PRIMARY KEY, f DOUBLE, INF DOUBLE)",
                        "INSERT INTO edt7_flt VALUES (1, 2.5, 7)"});
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt7_flt", "", 0, -1);
  for (const double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    auto record = EmptyRecord(*cursor);
    SetRaw<std::int32_t>(*cursor, record, 1, 2);
    SetRaw<double>(*cursor, record, 2, bad);
    cursor->LastChangeText.clear();
    // The conversion fails while the INSERT is built, before it is sent.
    EXPECT_THROW(cursor->InsertRecord(0, record.data()), EConvertError);
    cursor->SetToRecordNumber(1);
    auto before = CurrentRow(*cursor);
    auto after = before;
    cursor->PutField(2, after.data(), &bad);
    // Written as INF the value would be copied from the column of that name.
    EXPECT_THROW(cursor->ModifyRecord(before.data(), after.data()), EConvertError);
    // Empty text: no statement was built for the update either.
    EXPECT_EQ(cursor->LastChangeText, "");
  }
  // The one original row is unchanged.
  EXPECT_EQ(ReadBack(*srv_, "select * from edt7_flt"), (std::vector<std::string>{"1|2.5|7"}));
}

TEST_F(RoundTrip, NewAutoIncrementRowIsFoundThroughItsInsertIdInAnotherOrder) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt7_auto",
                        "CREATE TABLE edt7_auto (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(10) NOT NULL,"
                        " UNIQUE KEY by_name (name))",
                        "INSERT INTO edt7_auto (name) VALUES ('a'), ('c'), ('d')"});
  // Ordered by the by_name index.
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt7_auto", "by_name", 0, -1);
  auto record = EmptyRecord(*cursor);
  cursor->PutField(2, record.data(), "b");
  cursor->InsertRecord(0, record.data());
  // Three rows before, so the new id is 4.
  EXPECT_EQ(cursor->LastInsertId, 4u);
  // Ordered by name the new row is the second.
  EXPECT_EQ(cursor->Result->RecNo(), 1);
  auto row = CurrentRow(*cursor);
  // Raw reads the id behind the presence byte: 4.
  EXPECT_EQ(Raw<std::int32_t>(*cursor, row, 1), 4);
  EXPECT_EQ(ReadBack(*srv_, "select id from edt7_auto where name = 'b'"), (std::vector<std::string>{"4"}));
}

TEST_F(RoundTrip, ChangesToRowsThatHaveGoneRaiseAndKeepThePosition) {
  RunSql(*connection_, {"DROP TABLE IF EXISTS edt7_gone", "CREATE TABLE edt7_gone (id INT PRIMARY KEY, v INT)",
                        "INSERT INTO edt7_gone VALUES (1,10),(2,20),(3,30)"});
  TNativeDataSet* cursor = connection_->CreateTableCursor("edt7_gone", "", 0, -1);
  cursor->SetToRecordNumber(2);
  auto before = CurrentRow(*cursor);
  // Another session removes the row the cursor still holds.
  auto other = Connected(*srv_);
  // A second session deletes the row the cursor still holds.
  RunSql(*other, {"DELETE FROM edt7_gone WHERE id = 2"});

  auto after = before;
  const std::int32_t v = 99;
  cursor->PutField(2, after.data(), &v);
  // The UPDATE is sent but finds no row, which is raised as engRecordChangedOrDeleted.
  EXPECT_EQ(EngineCode([&] { cursor->ModifyRecord(before.data(), after.data()); }), engRecordChangedOrDeleted);
  EXPECT_EQ(cursor->LastChangeText, "UPDATE `edt7_gone` SET `v`=99 WHERE `id`=2");
  EXPECT_EQ(cursor->RowsAffected, 0);
  // The position is kept at RecNo 1, the row the cursor stood on.
  EXPECT_EQ(cursor->Result->RecNo(), 1);
  EXPECT_EQ(cursor->GetRecordCount(), 3);  // no re-query: the old rows stay
  // The delete likewise finds no row and raises the same code.
  EXPECT_EQ(EngineCode([&] { cursor->DeleteRecord(before.data()); }), engRecordChangedOrDeleted);
  EXPECT_EQ(cursor->RowsAffected, 0);
  EXPECT_EQ(ReadBack(*srv_, "select * from edt7_gone order by id"), (std::vector<std::string>{"1|10", "3|30"}));

  // Read-only cursors refuse before anything reaches the server.
  static_assert(engTableReadOnly == 10763);
  TNativeDataSet* readOnly = connection_->CreateTableCursor("edt7_gone", "", 0, -1);
  // Switched on after opening; the refusal comes before anything is sent.
  readOnly->OpenMode = omReadOnly;
  readOnly->SetToRecordNumber(1);
  before = CurrentRow(*readOnly);
  after = before;
  readOnly->PutField(2, after.data(), &v);
  EXPECT_EQ(EngineCode([&] { readOnly->ModifyRecord(before.data(), after.data()); }), 10763);
  // The row that is left, id 1, still holds 10.
  EXPECT_EQ(ReadBack(*srv_, "select v from edt7_gone where id = 1"), (std::vector<std::string>{"10"}));
}

}  // namespace
