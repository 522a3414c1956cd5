// A table of a utf8mb4 server through the components: workstation text written and read
// through a table component is stored as UTF-8 and reads as from a latin1 server, and a
// character the workstation cannot show survives edits of other fields.
#include <gtest/gtest.h>

#include "component_fixture.h"
#include "mysql/engine/text_translation.h"
#include "utf8_server.h"

namespace {

class Utf8mb4Table : public ComponentTest {
 protected:
  void SetUp() override {
    // The character set is saved before any early return, so TearDown restores the value found at
    // start.
    saved_ = ConnectionCharacterSet();
    utf8_ = testsupport::Utf8TestServer();
    // ComponentTest::SetUp is not called here, so db_ stays empty and every Table call must pass
    // utf8db_.
    if (!utf8_) GTEST_SKIP() << "TEST_MYSQL_UTF8_* not set (scripts/test starts that server)";
    utf8db_ = std::make_unique<TmySQLDatabase>();
    utf8db_->SetHost(utf8_->host);
    utf8db_->SetPort(static_cast<std::uint32_t>(utf8_->port));
    utf8db_->SetUserName(utf8_->user);
    utf8db_->SetUserPassword(utf8_->password);
    utf8db_->SetDatabaseName(utf8_->database);
    utf8db_->Connect();
  }
  void TearDown() override {
    // The utf8 connection is dropped before the saved character set is put back.
    utf8db_.reset();
    SetConnectionCharacterSet(saved_);
  }

  // Runs the statement through testsupport::StockClient and returns its output; rows are
  // tab-separated and end in a newline.
  std::string Stock(const std::string& sql) { return testsupport::StockClient(*utf8_, sql); }

  int saved_ = 0;
  std::optional<testsupport::TestServer> utf8_;
  std::unique_ptr<TmySQLDatabase> utf8db_;
};

TEST_F(Utf8mb4Table, WorkstationTextIsStoredAsUtf8AndReadBackAsWritten) {
  utf8db_->ExecuteSQL("DROP TABLE IF EXISTS u8c_cities");
  utf8db_->ExecuteSQL("CREATE TABLE u8c_cities (id INT PRIMARY KEY, name VARCHAR(40), note VARCHAR(10))");
  auto table = Table("u8c_cities", utf8db_.get());
  table->Open();
  // Three workstation strings, each with bytes above 0x7F.
  const std::pair<int, std::string> texts[] = {{1, "S\xE3o Paulo"}, {2, "A\xE7\xE3o"}, {3, "\x80 100"}};
  for (const auto& [id, text] : texts) {
    table->Append();
    table->FieldByName("id").SetAsInteger(id);
    table->FieldByName("name").SetAsString(text);
    table->Post();
  }
  // The stored bytes are checked on the server with HEX, apart from what the component reads back.
  EXPECT_EQ(Stock("SELECT id, HEX(name) FROM u8c_cities ORDER BY id"),
            "1\t53C3A36F205061756C6F\n2\t41C3A7C3A36F\n3\tE282AC20313030\n");
  table->Close();
  table->Open();
  std::vector<std::string> read;
  for (; !table->Eof(); table->Next()) read.push_back(table->FieldByName("name").AsString());
  // After a reopen, each name reads back byte for byte as it was written.
  EXPECT_EQ(read, (std::vector<std::string>{"S\xE3o Paulo", "A\xE7\xE3o", "\x80 100"}));
}

TEST_F(Utf8mb4Table, ACharacterTheWorkstationCannotShowSurvivesAnEditOfAnotherField) {
  utf8db_->ExecuteSQL("DROP TABLE IF EXISTS u8c_names");
  utf8db_->ExecuteSQL("CREATE TABLE u8c_names (id INT PRIMARY KEY, name VARCHAR(40), note VARCHAR(10))");
  // The row is written by the stock client, which prints nothing for an insert.
  ASSERT_EQ(Stock("INSERT INTO u8c_names VALUES (1, 'Łódź', 'a')"), "");
  auto table = Table("u8c_names", utf8db_.get());
  table->Open();
  // Visibly replaced on the workstation.
  EXPECT_EQ(table->FieldByName("name").AsString(), "?\xF3" "d?");
  table->Edit();
  table->FieldByName("note").SetAsString("b");
  table->Post();
  // Posting a change to note leaves the stored name as it was; only note changes.
  EXPECT_EQ(Stock("SELECT name, note FROM u8c_names"), "Łódź\tb\n");
}

}  // namespace
