// Memo and BLOB fields through the blob stream against the private server: every byte value,
// a 1 MiB value, streams in the edit states, and the dataset's other duties: duplicated
// column names, update objects, database use and the properties fixed while open.
#include <gtest/gtest.h>

#include "component_fixture.h"
#include "mysql/components/mysql_update_object.h"

namespace {

class BlobTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    if (!db_) return;
    Exec("DROP TABLE IF EXISTS t_blob");
    Exec("CREATE TABLE t_blob (id INT PRIMARY KEY, memo TEXT NULL, data LONGBLOB NULL, name VARCHAR(10) NULL)");
    Exec("INSERT INTO t_blob VALUES (1, 'first memo', NULL, 'one'), (2, NULL, NULL, 'two')");
  }
};

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

TEST_F(BlobTest, BinaryValuesRoundTripWholeAndInPieces) {
  std::string big(1 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919u) >> 3);
  auto t = Table("t_blob");
  t->Open();
  EXPECT_EQ(t->FieldByName("data").DataType(), ftBlob);
  EXPECT_EQ(t->FieldByName("memo").DataType(), ftMemo);
  t->Edit();
  t->FieldByName("data").SetAsString(AllBytes());
  t->Post();
  t->Next();
  t->Edit();
  {
    auto stream = t->CreateBlobStream(&t->FieldByName("data"), bmWrite);
    // Written in pieces, with a seek back over part of it.
    stream->WriteBuffer(big.data(), 1000);
    stream->Seek(500, soBeginning);
    stream->WriteBuffer(big.data() + 500, static_cast<std::int64_t>(big.size()) - 500);
  }
  t->Post();
  EXPECT_EQ(Column("SELECT HEX(data) = HEX(" + std::string("0x") + [] {
              std::string hex;
              for (int i = 0; i < 256; ++i) {
                static const char* digits = "0123456789ABCDEF";
                hex += digits[i >> 4];
                hex += digits[i & 15];
              }
              return hex;
            }() + ") FROM t_blob WHERE id=1"),
            std::vector<std::string>{"1"});
  EXPECT_EQ(Column("SELECT LENGTH(data) FROM t_blob WHERE id=2"), std::vector<std::string>{"1048576"});

  t->Close();
  t->Open();
  EXPECT_EQ(t->FieldByName("data").AsString(), AllBytes());
  t->Next();
  EXPECT_EQ(static_cast<TBlobField&>(t->FieldByName("data")).BlobSize(), 1 << 20);
  auto stream = t->CreateBlobStream(&t->FieldByName("data"), bmRead);
  EXPECT_EQ(stream->ReadAll(), big);
  stream->Seek(-10, soEnd);
  char tail[20];
  EXPECT_EQ(stream->Read(tail, sizeof tail), 10);  // the end of the value is no error
  EXPECT_EQ(std::string(tail, 10), big.substr(big.size() - 10));
}

TEST_F(BlobTest, StreamsFollowTheEditStates) {
  auto t = Table("t_blob");
  t->Open();
  TField& memo = t->FieldByName("memo");
  EXPECT_EQ(memo.AsString(), "first memo");
  EXPECT_EQ(memo.DisplayText(), "(MEMO)");
  EXPECT_THROW(t->CreateBlobStream(&memo, bmWrite), EDatabaseError);  // browsing

  // A write stream freed without writing leaves the field empty and modified.
  t->Edit();
  t->FieldByName("name").SetAsString("typed");
  { auto s = t->CreateBlobStream(&memo, bmWrite); }
  EXPECT_TRUE(static_cast<TBlobField&>(memo).Modified);
  EXPECT_TRUE(memo.IsNull());
  // A second stream continues on the same value.
  { t->CreateBlobStream(&memo, bmWrite)->WriteString("abc"); }
  {
    auto s = t->CreateBlobStream(&memo, bmReadWrite);
    s->Seek(0, soEnd);
    s->WriteString("def");
  }
  EXPECT_EQ(memo.AsString(), "abcdef");
  EXPECT_EQ(t->FieldByName("name").AsString(), "typed");  // reading the blob kept the typing
  t->Post();
  EXPECT_EQ(Column("SELECT CAST(CONCAT(memo, '/', name) AS CHAR(100)) FROM t_blob WHERE id=1"), std::vector<std::string>{"abcdef/typed"});

  // Cancel drops a written value.
  t->Edit();
  memo.SetAsString("dropped");
  t->Cancel();
  EXPECT_EQ(memo.AsString(), "abcdef");

  // A read stream in browse mode sees the row as the server has it after a refresh.
  t->Next();
  EXPECT_TRUE(memo.IsNull());
  EXPECT_EQ(t->CreateBlobStream(&memo, bmRead)->ReadAll(), "");
  Exec("UPDATE t_blob SET memo='changed elsewhere' WHERE id=2");
  t->Refresh();
  EXPECT_EQ(memo.AsString(), "changed elsewhere");

  // Accented text written and read in the same code page comes back equal.
  t->Edit();
  memo.SetAsString("Inscri\xE7\xE3o n\xBA 1");
  t->Post();
  EXPECT_EQ(memo.AsString(), "Inscri\xE7\xE3o n\xBA 1");

  Exec("DELETE FROM t_blob");
  t->Close();
  t->Open();
  EXPECT_EQ(t->CreateBlobStream(&t->FieldByName("memo"), bmRead)->ReadAll(), "");  // empty dataset: no error
}

TEST_F(BlobTest, DuplicatedColumnNamesGetASuffix) {
  TStatementDataSet q;
  q.SetDatabase(db_.get());
  q.SQL = "SELECT id, name, id, name AS name_1, name FROM t_blob ORDER BY id";
  q.Open();
  std::vector<std::string> names;
  for (int i = 0; i < q.FieldDefs().Count(); ++i) names.push_back(q.FieldDefs()[i].Name);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "id_1", "name_1", "name_2"}));
  EXPECT_EQ(q.FieldByName("id_1").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("name_2").AsString(), "one");
}

class TRecordingUpdate : public TmySQLSQLUpdateObject {
 public:
  void Apply(TUpdateKind kind) override { kinds.push_back(kind); }
  std::vector<TUpdateKind> kinds;
};

TEST_F(BlobTest, UpdateObjectTakesTheWritesAndMovesBetweenDataSets) {
  auto a = Table("t_blob");
  auto b = Table("t_blob");
  TRecordingUpdate update;
  a->SetUpdateObject(&update);
  EXPECT_EQ(update.DataSet(), a.get());
  a->Open();
  a->Edit();
  a->FieldByName("name").SetAsString("x");
  a->Post();
  a->Append();
  a->FieldByName("id").SetAsInteger(3);
  a->Post();
  a->Delete();
  EXPECT_EQ(update.kinds, (std::vector<TUpdateKind>{ukModify, ukInsert, ukDelete}));
  EXPECT_EQ(Column("SELECT COUNT(*) FROM t_blob WHERE name='x' OR id=3"), std::vector<std::string>{"0"});
  b->SetUpdateObject(&update);
  EXPECT_EQ(a->UpdateObject(), nullptr);
  EXPECT_EQ(update.DataSet(), b.get());
}

TEST_F(BlobTest, DatabaseUseAndPropertiesFixedWhileOpen) {
  db_->KeepConnection = false;
  auto t = Table("t_blob");
  auto u = Table("t_blob");
  t->Open();
  u->Open();
  EXPECT_EQ(db_->UseCount(), 2);
  EXPECT_EQ(db_->DataSetCount(), 2);
  t->Close();
  EXPECT_TRUE(db_->Connected());
  u->Close();
  EXPECT_FALSE(db_->Connected());  // the last use gone without KeepConnection
  t->Open();  // connects again
  EXPECT_TRUE(db_->Connected());
  EXPECT_THROW(t->SetAutoRefresh(true), EDatabaseError);
  db_->Disconnect();  // closes the datasets first
  EXPECT_FALSE(t->Active());
  EXPECT_EQ(db_->UseCount(), 0);
  t->SetAutoRefresh(true);
  EXPECT_TRUE(t->AutoRefresh());
}

}  // namespace
