// A server whose own character set is utf8mb4 (as MySQL 8 and MariaDB 11.6 come): the
// engine talks latin1 to it and the server converts, so workstation text round-trips
// and reads the same as from a latin1 server. Checked with the stock client.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "editing_support.h"
#include "utf8_server.h"
#include "mysql/client/charsets.h"
#include "mysql/engine/text_translation.h"

namespace {

using namespace edttest;

// Workstation (cp1252) texts and their UTF-8 bytes on the server.
const struct {
  int id;
  std::string workstation;
  std::string utf8Hex;
} kTexts[] = {
    {1, "S\xE3o Paulo", "53C3A36F205061756C6F"},
    {2, "A\xE7\xE3o", "41C3A7C3A36F"},
    {3, "\x80 100", "E282AC20313030"},
};

std::string ToNative(const std::string& text) {
  std::vector<char> buffer(text.size() * 2 + 2);
  StringToNative(text, buffer.data(), buffer.size());
  return buffer.data();
}

class Utf8mb4Server : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = ConnectionCharacterSet();
    utf8_ = testsupport::Utf8TestServer();
    if (!utf8_) GTEST_SKIP() << "TEST_MYSQL_UTF8_* not set (scripts/test starts that server)";
  }
  void TearDown() override { SetConnectionCharacterSet(saved_); }

  // Creates the table, writes the texts through the engine and reads every row back
  // through it, as the workstation sees them.
  std::vector<std::string> WriteAndRead(TNativeConnect& connection, const std::string& table) {
    SetConnectionCharacterSet(connection.GetCharacterSet());
    RunSql(connection, {"DROP TABLE IF EXISTS " + table,
                        "CREATE TABLE " + table + " (id INT PRIMARY KEY, name VARCHAR(40), note VARCHAR(10))"});
    TNativeDataSet* cursor = connection.CreateTableCursor(table, "", 0, -1);
    for (const auto& t : kTexts) {
      auto record = EmptyRecord(*cursor);
      SetRaw<std::int32_t>(*cursor, record, 1, t.id);
      const std::string native = ToNative(t.workstation);
      cursor->PutField(2, record.data(), native.c_str());
      cursor->InsertRecord(0, record.data());
    }
    return ReadAll(connection, table);
  }

  std::vector<std::string> ReadAll(TNativeConnect& connection, const std::string& table) {
    auto statement = connection.CreateStatementCursor();
    statement->SetStatementText("SELECT name FROM " + table + " ORDER BY id");
    statement->Open();
    std::vector<std::string> rows;
    for (const TMysqlRow& row : statement->Result->RowList())
      rows.push_back(StringFromNative(std::string_view(row.ValueAt(0), row.LengthAt(0))));
    return rows;
  }

  int saved_ = 0;
  std::optional<testsupport::TestServer> utf8_;
};

TEST_F(Utf8mb4Server, AccentedTextRoundTripsAndIsStoredAsUtf8) {
  auto connection = curtest::Connected(*utf8_);
  EXPECT_EQ(connection->GetCharacterSet(), CharsetIdFromName("latin1"));
  EXPECT_EQ(testsupport::StockClient(*utf8_, "SELECT @@character_set_server, @@character_set_database"), "utf8mb4\tutf8mb4\n");

  const std::vector<std::string> read = WriteAndRead(*connection, "u8_cities");
  ASSERT_EQ(read.size(), 3u);
  std::string expectedHex;
  for (const auto& t : kTexts) {
    EXPECT_EQ(read[t.id - 1], t.workstation) << t.id;
    expectedHex += std::to_string(t.id) + "\t" + t.utf8Hex + "\n";
  }
  EXPECT_EQ(testsupport::StockClient(*utf8_, "SELECT id, HEX(name) FROM u8_cities ORDER BY id"), expectedHex);

  // The same text read from the latin1 server is the same text.
  if (const testsupport::TestServer* latin1 = testsupport::FindTestServer()) {
    auto other = curtest::Connected(*latin1);
    EXPECT_EQ(WriteAndRead(*other, "u8_cities_latin1"), read);
  }
}

TEST_F(Utf8mb4Server, CharactersTheWorkstationCannotShowArriveReplacedAndSurviveOtherEdits) {
  auto connection = curtest::Connected(*utf8_);
  SetConnectionCharacterSet(connection->GetCharacterSet());
  RunSql(*connection, {"DROP TABLE IF EXISTS u8_names",
                       "CREATE TABLE u8_names (id INT PRIMARY KEY, name VARCHAR(40), note VARCHAR(10))"});
  // Ł and ź have no place in cp1252; ó has.
  ASSERT_EQ(testsupport::StockClient(*utf8_, "INSERT INTO u8_names VALUES (1, 'Łódź', 'a')"), "");

  TNativeDataSet* cursor = connection->CreateTableCursor("u8_names", "", 0, -1);
  auto before = CurrentRow(*cursor);
  EXPECT_EQ(StringFromNative(RawText(*cursor, before, 2)), "?\xF3" "d?");

  auto after = before;
  for (int k = 1; k <= cursor->FieldCount(); ++k)
    SetChangedFlag(after.data() + cursor->FieldAt(k).Descriptor.NullOffset, false);
  cursor->PutField(3, after.data(), "b");
  cursor->ModifyRecord(before.data(), after.data());
  EXPECT_EQ(cursor->LastChangeText, "UPDATE `u8_names` SET `note`='b' WHERE `id`=1");
  EXPECT_EQ(testsupport::StockClient(*utf8_, "SELECT name, note FROM u8_names"), "Łódź\tb\n");
}

}  // namespace
