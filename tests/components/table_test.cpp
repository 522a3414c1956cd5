// The table component against the private server: opening and walking with small and large
// buffer rings, editing with its events and vetoes, failed posts, required fields, field
// limits, date and time kinds, row windows, index choice, master-detail ranges.
#include <gtest/gtest.h>

#include "component_fixture.h"
#include "platform/data/data_source.h"

namespace {

// A link asking for a number of buffers, as a grid of that many rows does.
class TRowsLink : public TDataLink {
 public:
  // The count goes straight to SetBufferCount; the walk test tries 1, 7 and 40, the last being
  // more buffers than t_walk has rows.
  explicit TRowsLink(int rows) { SetBufferCount(rows); }
};

// Builds an inclusive run of numbers as text, in either direction: Numbers(1, 3) gives "1", "2",
// "3", Numbers(3, 1) gives "3", "2", "1", and equal ends give a single entry.
std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> v;
  // from and to never change, so the test and the step pick one direction on the first pass and
  // keep it for the whole loop.
  for (int i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i) v.push_back(std::to_string(i));
  return v;
}

// Rebuilds t_walk before every test: 25 rows where row i has id i and name "n" followed by 100 -
// i, so id 1 is n99 and id 25 is n75, names sort opposite to ids, and note is null everywhere.
class TableTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // When the base SetUp skipped for want of a server, db_ is empty and nothing below may run.
    if (!db_) return;
    Exec("DROP TABLE IF EXISTS t_walk");
    Exec("CREATE TABLE t_walk (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20) NOT NULL, "
         "note VARCHAR(10) NULL, KEY by_name (name))");
    std::string values;
    // Traced: i = 1 adds "(1,'n99',NULL)" and i = 2 adds ",(2,'n98',NULL)", so the list carries
    // commas only between tuples.
    for (int i = 1; i <= 25; ++i)
      values += (i > 1 ? "," : "") + std::string("(") + std::to_string(i) + ",'n" + std::to_string(100 - i) + "',NULL)";
    Exec("INSERT INTO t_walk (id, name, note) VALUES " + values);
  }
};

TEST_F(TableTest, OpensAndWalksBothWaysWithOneBufferAndWithMany) {
  // One buffer, fewer buffers than rows, and more buffers than rows must all walk the same 25
  // rows.
  for (int rows : {1, 7, 40}) {
    SCOPED_TRACE(rows);
    auto t = Table("t_walk");
    // The link joins through a data source before Open, so the table opens with that many buffers.
    TDataSource source(t.get());
    TRowsLink grid(rows);
    grid.SetDataSource(&source);
    t->Open();
    EXPECT_EQ(t->RecordCount(), 25);
    EXPECT_EQ(Walk(*t, "id"), Numbers(1, 25));
    std::vector<std::string> back;
    // Walks back from the last row until Bof, so the list should be the forward walk reversed.
    for (t->Last(); !t->Bof(); t->Prior()) back.push_back(t->FieldByName("id").AsString());
    EXPECT_EQ(back, Numbers(25, 1));
    t->First();
    // From row 1, nine steps land on row 10, whose name is n90 because 100 - 10 = 90.
    t->MoveBy(9);
    EXPECT_EQ(t->RecNo(), 10);
    EXPECT_EQ(t->FieldByName("name").AsString(), "n90");
    // Origin reads as table name, a dot, then column name.
    EXPECT_EQ(t->FieldByName("name").Origin, "t_walk.name");
    EXPECT_TRUE(t->FieldByName("note").IsNull());
    t->SetRecNo(20);
    EXPECT_EQ(t->FieldByName("id").AsInteger(), 20);
    // Jumps to the first row and back by bookmark, which must still be valid afterwards.
    const TBookmark mark = t->GetBookmark();
    t->First();
    t->GotoBookmark(mark);
    EXPECT_EQ(t->FieldByName("id").AsInteger(), 20);
    EXPECT_TRUE(t->BookmarkValid(mark));
    t->Close();
    // Closing gives back the table's use of the database, while the connection stays up.
    EXPECT_EQ(db_->UseCount(), 0);
    EXPECT_TRUE(db_->Connected());  // KeepConnection
  }
}

TEST_F(TableTest, OpenChecksAndFieldDefsOfAClosedTable) {
  // With no Database set, the error names the component by its Name in parentheses.
  TmySQLTable orphan;
  orphan.Name = "tblOrphan";
  orphan.SetTableName("t_walk");
  try {
    orphan.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "(tblOrphan) property Database is not set!");
  }
  // An empty table name fails in Open before any use of db_ is taken.
  auto t = Table("");
  try {
    t->Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Missing TableName property");
  }
  EXPECT_FALSE(t->Active());
  EXPECT_EQ(db_->UseCount(), 0);
  auto missing = Table("t_no_such_table");
  // A missing table fails on the server, yet Exists answers false without raising.
  EXPECT_THROW(missing->Open(), EmySQLDatabaseError);
  EXPECT_FALSE(missing->Exists());

  auto closed = Table("t_walk");
  EXPECT_TRUE(closed->Exists());
  // Field definitions can be read from the server while the table is still closed.
  closed->FieldDefs().Update();
  ASSERT_EQ(closed->FieldDefs().Count(), 3);
  std::vector<std::pair<std::string, TFieldType>> before;
  for (int i = 0; i < 3; ++i) {
    before.emplace_back(closed->FieldDefs()[i].Name, closed->FieldDefs()[i].DataType);
    // Before the table is opened, none of the three definitions is marked Required, not even the
    // NOT NULL name.
    EXPECT_FALSE(closed->FieldDefs()[i].Required());
  }
  closed->Open();
  for (int i = 0; i < 3; ++i) {
    // Opening keeps the names and types that were read while closed, in the same order.
    EXPECT_EQ(closed->FieldDefs()[i].Name, before[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(closed->FieldDefs()[i].DataType, before[static_cast<std::size_t>(i)].second);
  }
  EXPECT_EQ(closed->FieldDefs()[0].DataType, ftAutoInc);
  EXPECT_FALSE(closed->FieldDefs()[0].Required());  // auto-increment
  // Only after Open is name Required; the auto-increment id is not, since the server fills it.
  EXPECT_TRUE(closed->FieldDefs()[1].Required());   // NOT NULL without default
  // The field size comes from VARCHAR(20).
  EXPECT_EQ(closed->FieldByName("name").Size(), 20);
  // An open table refuses a new table name.
  EXPECT_THROW(closed->SetTableName("other"), EDatabaseError);
}

TEST_F(TableTest, InsertEditCancelDeleteAndTheServerAssignedKey) {
  auto t = Table("t_walk");
  t->Open();
  t->Append();
  t->FieldByName("name").SetAsString("novo");
  t->Post();
  EXPECT_EQ(t->State(), dsBrowse);
  // The 26th row gets id 26 from the server, and the table shows it once the post returns.
  EXPECT_EQ(t->FieldByName("id").AsInteger(), 26);  // read back after the post
  EXPECT_EQ(t->FieldByName("name").AsString(), "novo");
  EXPECT_EQ(Column("SELECT name FROM t_walk WHERE id=26"), std::vector<std::string>{"novo"});

  t->First();
  // The second row, id 2.
  t->Next();
  t->Edit();
  t->FieldByName("note").SetAsString("edited");
  t->Post();
  EXPECT_EQ(Column("SELECT note FROM t_walk WHERE id=2"), std::vector<std::string>{"edited"});
  EXPECT_EQ(t->FieldByName("note").AsString(), "edited");

  t->Edit();
  t->FieldByName("note").SetAsString("dropped");
  t->Cancel();
  // Cancel drops the typed value and restores the last posted one, both in the table and on the
  // server.
  EXPECT_EQ(t->FieldByName("note").AsString(), "edited");
  EXPECT_EQ(Column("SELECT note FROM t_walk WHERE id=2"), std::vector<std::string>{"edited"});

  t->Delete();
  EXPECT_EQ(Column("SELECT COUNT(*) FROM t_walk WHERE id=2"), std::vector<std::string>{"0"});
  // 26 rows after the insert, less the deleted one, leave 25.
  EXPECT_EQ(t->RecordCount(), 25);

  // Saving unchanged values is no error.
  t->First();
  t->Edit();
  // Writes the name back unchanged.
  t->FieldByName("name").SetAsString(t->FieldByName("name").AsString());
  t->Post();
  EXPECT_EQ(t->State(), dsBrowse);
}

TEST_F(TableTest, VetoEventsSkipTheWriteSilently) {
  auto t = Table("t_walk");
  int posting = 0, inserting = 0, deleting = 0;
  // Each handler counts its call and refuses the write by setting allow to false.
  t->OnPosting = [&](TObject&, bool& allow) {
    ++posting;
    allow = false;
  };
  t->OnInserting = [&](TObject&, bool& allow) {
    ++inserting;
    allow = false;
  };
  t->OnDeleting = [&](TObject&, bool& allow) {
    ++deleting;
    allow = false;
  };
  t->Open();
  t->Edit();
  t->FieldByName("name").SetAsString("vetoed");
  // A vetoed post raises nothing: the table returns to browse and shows the stored n99 of id 1
  // again.
  t->Post();
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_EQ(t->FieldByName("name").AsString(), "n99");
  t->Append();
  t->FieldByName("name").SetAsString("vetoed");
  t->Post();
  t->Delete();
  // Three writes and three handlers, each run once: the edit post, the insert post and the delete
  // were each vetoed by their own event.
  EXPECT_EQ((std::vector<int>{posting, inserting, deleting}), (std::vector<int>{1, 1, 1}));
  // The server still has 25 rows and id 1 is unchanged.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM t_walk"), std::vector<std::string>{"25"});
  EXPECT_EQ(Column("SELECT name FROM t_walk WHERE id=1"), std::vector<std::string>{"n99"});
}

TEST_F(TableTest, FailedPostKeepsEditStateAndValuesRequiredAndOverlongAreRefused) {
  auto t = Table("t_walk");
  t->Open();
  t->Edit();
  // Giving row 1 the id of row 2 makes the server refuse the update.
  t->FieldByName("id").SetAsInteger(2);  // duplicate key
  t->FieldByName("note").SetAsString("typed");
  EXPECT_THROW(t->Post(), EmySQLDatabaseError);
  // After the refusal the table stays in edit with what the user typed.
  EXPECT_EQ(t->State(), dsEdit);
  EXPECT_EQ(t->FieldByName("note").AsString(), "typed");
  // Setting the id back lets the same edit post, note included.
  t->FieldByName("id").SetAsInteger(1);  // corrected
  t->Post();
  EXPECT_EQ(Column("SELECT note FROM t_walk WHERE id=1"), std::vector<std::string>{"typed"});

  t->Insert();
  t->FieldByName("note").SetAsString("no name");
  try {
    t->Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    // The component refuses the missing name itself, naming the table by its Name, tbl, as the
    // helper sets it.
    EXPECT_STREQ(e.what(), "tbl: Field 'name' must have a value");
  }
  EXPECT_EQ(t->State(), dsInsert);
  EXPECT_EQ(t->FieldByName("note").AsString(), "no name");
  // "eleven char" is 11 characters, one more than VARCHAR(10) allows, so the assignment raises and
  // the old value stays.
  EXPECT_THROW(t->FieldByName("note").SetAsString("eleven char"), EDatabaseError);
  EXPECT_EQ(t->FieldByName("note").AsString(), "no name");
  t->Cancel();
  // The refused insert was cancelled, so the server still holds 25 rows.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM t_walk"), std::vector<std::string>{"25"});
}

TEST_F(TableTest, EditOfAnEmptyTableInserts) {
  Exec("DELETE FROM t_walk");
  auto t = Table("t_walk");
  t->Open();
  EXPECT_TRUE(t->IsEmpty());
  t->Edit();
  // Edit on an empty table starts an insert instead.
  EXPECT_EQ(t->State(), dsInsert);
  t->FieldByName("name").SetAsString("first");
  t->Post();
  EXPECT_EQ(Column("SELECT name FROM t_walk"), std::vector<std::string>{"first"});
}

TEST_F(TableTest, RowWindowWithLimitAndOffset) {
  auto t = Table("t_walk");
  t->Limit = 10;
  t->Offset = 20;
  t->Open();
  // Offset 20 skips ids 1 to 20; only five rows remain, fewer than the limit of 10.
  EXPECT_EQ(Walk(*t, "id"), Numbers(21, 25));
  t->Close();
  t->Offset = 5;
  t->Open();
  // Offset 5 with limit 10 gives ids 6 to 15.
  EXPECT_EQ(Walk(*t, "id"), Numbers(6, 15));
  t->Close();
  // A limit of -1 together with offset 0 brings back all 25 rows.
  t->Limit = -1;
  t->Offset = 0;
  t->Open();
  EXPECT_EQ(t->RecordCount(), 25);
}

TEST_F(TableTest, IndexNameAgainstIndexFieldNames) {
  auto t = Table("t_walk");
  t->SetIndexFieldNames("name");
  // Setting index field names clears IndexName.
  EXPECT_EQ(t->IndexName(), "");
  t->Open();
  // Ordered by name, ids run backwards.
  EXPECT_EQ(Walk(*t, "id"), Numbers(25, 1));  // names run n75 .. n99
  t->SetIndexName("");  // the later assignment wins: primary order again
  EXPECT_EQ(t->IndexFieldNames(), "");
  EXPECT_EQ(Walk(*t, "id"), Numbers(1, 25));
  // The named index on name gives the same order as sorting by the field name.
  t->SetIndexName("by_name");
  EXPECT_EQ(Walk(*t, "id"), Numbers(25, 1));
  // note has no index, so it cannot become the order.
  EXPECT_THROW(t->SetIndexFieldNames("note"), EDatabaseError);  // no index for it
  t->UpdateIndexDefs();
  // After UpdateIndexDefs, looking up by field name finds the declared index by_name, and the id
  // column maps to the primary key.
  const TIndexDef* byName = t->IndexDefs().GetIndexForFields("name", false);
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->Name, "by_name");
  EXPECT_TRUE(t->IndexDefs().FindIndexForFields("id").Options.Contains(ixPrimary));
  t->Close();
  t->SetReadOnly(true);
  t->Open();
  // A table opened read-only refuses Edit.
  EXPECT_THROW(t->Edit(), EDatabaseError);
}

TEST_F(TableTest, DatesAndTimesRoundTripEveryKind) {
  Exec("DROP TABLE IF EXISTS t_dates");
  Exec("CREATE TABLE t_dates (id INT PRIMARY KEY, d DATE NULL, t TIME NULL, dt DATETIME NULL, "
       "ts TIMESTAMP NULL DEFAULT NULL)");
  struct Case {
    const char* d;
    const char* t;
    const char* dt;
  };
  // The lowest and highest dates, a leap day, and empty text for null, all written as
  // day/month/year.
  const std::vector<Case> cases = {
      {"01/01/0001", "00:00:00", "01/01/0001 00:00:01"},
      {"31/12/9999", "23:59:59", "31/12/9999 23:59:59"},
      {"29/02/2024", "12:34:56", "29/02/2024 12:34:56"},
      {"", "", ""},  // null
  };
  auto t = Table("t_dates");
  t->Open();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    t->Append();
    t->FieldByName("id").SetAsInteger(static_cast<int>(i));
    t->FieldByName("d").SetText(cases[i].d);
    t->FieldByName("t").SetText(cases[i].t);
    t->FieldByName("dt").SetText(cases[i].dt);
    // Only row 2 sets ts; the others keep the column's NULL default.
    if (i == 2) t->FieldByName("ts").SetText("05/06/2021 07:08:09");
    t->Post();
  }
  // IFNULL turns each null into N, and the server prints dates and times in its own year-month-day
  // form.
  EXPECT_EQ(Column("SELECT CONCAT_WS('|', IFNULL(d,'N'), IFNULL(t,'N'), IFNULL(dt,'N'), IFNULL(ts,'N')) "
                   "FROM t_dates ORDER BY id"),
            (std::vector<std::string>{"0001-01-01|00:00:00|0001-01-01 00:00:01|N",
                                      "9999-12-31|23:59:59|9999-12-31 23:59:59|N",
                                      "2024-02-29|12:34:56|2024-02-29 12:34:56|2021-06-05 07:08:09", "N|N|N|N"}));
  t->Close();
  t->Open();
  // After a reopen, each row's text must equal what was written.
  for (std::size_t i = 0; i < cases.size(); ++i, t->Next()) {
    EXPECT_EQ(t->FieldByName("d").Text(), cases[i].d);
    EXPECT_EQ(t->FieldByName("t").Text(), cases[i].t);
    EXPECT_EQ(t->FieldByName("dt").Text(), cases[i].dt);
  }
  // Zero dates stored by other programs read as no date, never as garbage.
  Exec("SET SESSION sql_mode=''");
  // With sql_mode emptied for this session, the server accepts zero dates.
  Exec("INSERT INTO t_dates (id, d, dt) VALUES (9, '0000-00-00', '0000-00-00 00:00:00')");
  t->Close();
  t->Open();
  // id 9 sorts last in key order.
  t->Last();
  EXPECT_EQ(t->FieldByName("id").AsInteger(), 9);
  // A zero date reads as the value 0, and asking for its text raises nothing.
  EXPECT_EQ(t->FieldByName("d").AsDateTime(), 0);
  EXPECT_NO_THROW(t->FieldByName("dt").Text());
}

TEST_F(TableTest, MasterDetailShowsOnlyTheMastersRows) {
  Exec("DROP TABLE IF EXISTS t_detail");
  Exec("CREATE TABLE t_detail (mid INT NOT NULL, n INT NOT NULL, info VARCHAR(10), PRIMARY KEY (mid, n))");
  Exec("INSERT INTO t_detail VALUES (1,1,'a'),(1,2,'b'),(2,1,'c'),(3,1,'d'),(3,2,'e'),(3,3,'f')");
  auto master = Table("t_walk");
  // Ordering the master by id walks it as 1, 2, 3, 4.
  master->SetIndexFieldNames("id");
  TDataSource masterSource(master.get());
  auto detail = Table("t_detail");
  detail->SetMasterSource(&masterSource);
  // The detail is limited to rows whose first key field, mid, equals the master's id.
  detail->SetMasterFields("id");
  master->Open();
  detail->Open();
  EXPECT_EQ(Walk(*detail, "info"), (std::vector<std::string>{"a", "b"}));
  master->Next();
  // After the master moves, the detail already sits on the first row of the new range without a
  // call to First.
  EXPECT_EQ(detail->FieldByName("info").AsString(), "c");
  EXPECT_EQ(Walk(*detail, "info"), (std::vector<std::string>{"c"}));
  master->Next();
  EXPECT_EQ(Walk(*detail, "info"), (std::vector<std::string>{"d", "e", "f"}));
  master->Next();
  // Master id 4 has no detail rows.
  EXPECT_TRUE(detail->IsEmpty());

  // A new detail row carries the master's key before OnNewRecord runs.
  int seenMid = -1;
  detail->OnNewRecord = [&](TDataSet& d) { seenMid = d.FieldByName("mid").AsInteger(); };
  detail->Append();
  // mid already holds the master's id 4 when OnNewRecord runs.
  EXPECT_EQ(seenMid, 4);
  detail->FieldByName("n").SetAsInteger(1);
  detail->FieldByName("info").SetAsString("g");
  detail->Post();
  EXPECT_EQ(Column("SELECT info FROM t_detail WHERE mid=4"), std::vector<std::string>{"g"});

  // The master following the detail would be a loop.
  TDataSource detailSource(detail.get());
  // Making the master follow its own detail is refused.
  EXPECT_THROW(master->SetMasterSource(&detailSource), EDatabaseError);
  master->Close();
  // Six rows loaded in the test plus the one added make 7.
  EXPECT_EQ(detail->RecordCount(), 7);  // master gone: the range is cancelled
}

}  // namespace

namespace {

// Another workstation deletes the row being edited, or changes its key: the post must not
// pass as saved, and the user's values must stay for another try.
TEST_F(TableTest, LostUpdateRaisesAndKeepsTheEdit) {
  auto t = Table("t_walk");
  t->Open();
  t->Next();  // id 2
  t->Edit();
  t->FieldByName("note").SetAsString("mine");
  // The row under edit is deleted through another statement before the post.
  Exec("DELETE FROM t_walk WHERE id=2");
  // The update finds no row, which counts as a failure rather than a save.
  EXPECT_THROW(t->Post(), EmySQLDatabaseError);
  EXPECT_EQ(t->State(), dsEdit);
  EXPECT_EQ(t->FieldByName("note").AsString(), "mine");
  t->Cancel();

  t->First();  // id 1
  t->Edit();
  t->FieldByName("name").SetAsString("changed");
  // The row's key changes under the edit, so an update keyed on id 1 matches nothing.
  Exec("UPDATE t_walk SET id=100 WHERE id=1");
  EXPECT_THROW(t->Post(), EmySQLDatabaseError);
  EXPECT_EQ(t->State(), dsEdit);
  EXPECT_EQ(t->FieldByName("name").AsString(), "changed");
  t->Cancel();
  // The refused edit left the moved row with its old name.
  EXPECT_EQ(Column("SELECT name FROM t_walk WHERE id=100"), std::vector<std::string>{"n99"});

  // A delete of a row that is already gone says so too.
  t->Refresh();
  // With ids 1 and 2 gone from the front, First lands on the lowest remaining id, 3.
  t->First();
  const int id = t->FieldByName("id").AsInteger();
  Exec("DELETE FROM t_walk WHERE id=" + std::to_string(id));
  // Deleting a row that is already gone raises, and the table stays in browse.
  EXPECT_THROW(t->Delete(), EmySQLDatabaseError);
  EXPECT_EQ(t->State(), dsBrowse);
}

}  // namespace
