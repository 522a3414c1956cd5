// TmySQLQuery against the private server: parameters of every type, master-detail refresh,
// RequestLive, AffectedRows, multi-result texts, statements without rows, and the errors.
#include <unistd.h>

#include <stdexcept>

#include "mysql/components/mysql_query.h"
#include "platform/data/data_source.h"
#include "platform/date_time.h"
#include "tests/components/component_fixture.h"

namespace {

// Fixture giving each test three fresh tables whose names end in the process id, so separate test
// processes on the same server work on separate tables. SetUp reseeds them before every test and
// TearDown drops them.
class QueryTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // When the base SetUp leaves db_ unset, no SQL is sent and the table names stay empty;
    // TearDown checks db_ the same way.
    if (!db_) return;
    suffix_ = std::to_string(getpid());
    master_ = "qm_" + suffix_;
    detail_ = "qd_" + suffix_;
    values_ = "qv_" + suffix_;
    // Dropping first clears tables left by an earlier run with the same process id, which would
    // otherwise make CREATE TABLE fail.
    Exec("DROP TABLE IF EXISTS " + master_ + ", " + detail_ + ", " + values_);
    Exec("CREATE TABLE " + master_ + " (id INT PRIMARY KEY, name VARCHAR(20))");
    Exec("CREATE TABLE " + detail_ + " (id INT PRIMARY KEY, mid INT, item VARCHAR(20))");
    Exec("CREATE TABLE " + values_ +
         " (id INT PRIMARY KEY, s VARCHAR(60), i BIGINT, f DOUBLE, d DATE, dt DATETIME, b TINYINT)");
    Exec("INSERT INTO " + master_ + " VALUES (1, 'one'), (2, 'two'), (3, 'three')");
    // Detail rows 10 and 11 belong to master 1, row 20 to master 2, none to master 3, and row 30
    // to mid 9, which has no master row. Later counts rely on these: mid 1 gives two rows and mid
    // 2 gives one.
    Exec("INSERT INTO " + detail_ + " VALUES (10, 1, 'a'), (11, 1, 'b'), (20, 2, 'c'), (30, 9, 'z')");
  }

  void TearDown() override {
    if (db_) Exec("DROP TABLE IF EXISTS " + master_ + ", " + detail_ + ", " + values_);
  }

  // Builds a query on the fixture database with the given text, owned by the caller. The name
  // "qry" is the prefix the open-dataset message in MisuseGivesTheFixedMessages expects.
  std::unique_ptr<TmySQLQuery> Query(const std::string& sql) {
    auto q = std::make_unique<TmySQLQuery>();
    q->Name = "qry";
    q->SetDatabase(db_.get());
    q->SQL().SetText(sql);
    return q;
  }

  std::string suffix_, master_, detail_, values_;
};

// Each case inserts one row that sets only id and one column through two markers. It then reads
// that column back with a plain SELECT, so what the server stored is compared, not what the
// parameter holds.
TEST_F(QueryTest, ParametersOfEveryTypeReachTheServerIntact) {
  const struct {
    const char* what;
    std::function<void(TParam&)> set;
    std::string column, expected;
  } cases[] = {
      {"text with quotes and backslashes", [](TParam& p) { p.SetAsString("O'Brien \\ \"x\" ;:y"); }, "s",
       "O'Brien \\ \"x\" ;:y"},
      {"a comment marker inside the value", [](TParam& p) { p.SetAsString("a -- b /* c */ # d"); }, "s",
       "a -- b /* c */ # d"},
      {"a large integer", [](TParam& p) { p.SetAsLargeInt(-9000000000LL); }, "i", "-9000000000"},
      {"a fraction", [](TParam& p) { p.SetAsFloat(2.5); }, "f", "2.5"},
      {"a date", [](TParam& p) { p.SetAsDate(EncodeDate(2024, 2, 29)); }, "d", "2024-02-29"},
      {"a date-time", [](TParam& p) { p.SetAsDateTime(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 0)); }, "dt",
       "1999-12-31 23:59:58"},
      {"NULL", [](TParam& p) { p.DataType = ftString; p.Clear(); }, "s", "NULL"},
  };
  // id rises once per case, giving each insert a fresh primary key from 1 to 7; the quoted-text
  // case is id 1, the row the final SELECT finds again.
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++id;
    auto q = Query("INSERT INTO " + values_ + " (id, " + c.column + ") VALUES (:id, :v)");
    ASSERT_EQ(q->Params().Count(), 2);
    q->ParamByName("id").SetAsInteger(id);
    c.set(q->ParamByName("v"));
    q->RunStatement();
    EXPECT_EQ(q->AffectedRows(), 1);
    // Date columns are formatted on the server so the compared text has a fixed shape. The "d"
    // case reads DATE_FORMAT(d, '%Y-%m-%d') and expects "2024-02-29", while "s", "i" and "f" are
    // read as they are.
    const std::string column = c.column == "dt"  ? "DATE_FORMAT(dt, '%Y-%m-%d %H:%i:%s')"
                               : c.column == "d" ? "DATE_FORMAT(d, '%Y-%m-%d')"
                                                 : c.column;
    EXPECT_EQ(Column("SELECT " + column + " FROM " + values_ + " WHERE id = " + std::to_string(id)),
              std::vector<std::string>{c.expected});
  }
  // The same values read back through a parameterised SELECT.
  auto q = Query("SELECT s FROM " + values_ + " WHERE s = :s");
  q->ParamByName("s").SetAsString("O'Brien \\ \"x\" ;:y");
  q->Open();
  EXPECT_EQ(Walk(*q, "s"), std::vector<std::string>{"O'Brien \\ \"x\" ;:y"});
}

// New text is parsed again: "mid" appears in both texts and keeps its value 1, "item" is dropped,
// and "low" is new and starts NULL. With mid 1 and low 10 only detail row 11 qualifies, since row
// 10 fails id > 10.
TEST_F(QueryTest, ChangingTheTextKeepsValuesOfSurvivingParameters) {
  auto q = Query("SELECT * FROM " + detail_ + " WHERE mid = :mid AND item <> :item");
  q->ParamByName("mid").SetAsInteger(1);
  q->ParamByName("item").SetAsString("a");
  // ":gone" sits in a "--" comment that is removed before markers are sought, so it makes no
  // parameter; the line break ends the comment and keeps "AND id > :low" in the statement.
  q->SQL().SetText("SELECT * FROM " + detail_ + " WHERE mid = :mid -- :gone\n AND id > :low");
  ASSERT_EQ(q->Params().Count(), 2);
  EXPECT_EQ(q->Params()[0].Name, "mid");
  EXPECT_EQ(q->Params()[1].Name, "low");
  EXPECT_EQ(q->ParamByName("mid").AsInteger(), 1);
  EXPECT_TRUE(q->ParamByName("low").IsNull());
  q->ParamByName("low").SetAsInteger(10);
  q->Open();
  EXPECT_EQ(Walk(*q, "id"), std::vector<std::string>{"11"});
  // An open query closes when its text changes.
  q->SQL().SetText("SELECT 1 AS one");
  EXPECT_FALSE(q->Active());
}

TEST_F(QueryTest, CommentMarkersInsideLiteralsStayPartOfTheStatement) {
  // Read as comments, these would delete every row but the ones named, or cut the text.
  auto del = Query("DELETE FROM " + detail_ + " WHERE item <> 'x/*' AND id = 10 AND item <> '*/'");
  del->RunStatement();
  EXPECT_EQ(del->AffectedRows(), 1);
  auto upd = Query("UPDATE " + detail_ + " SET item = 'a -- b # c' WHERE id = 11 -- a real comment\n");
  // Adds the "#" form to the default forms, so the "#" inside the literal is tested against a form
  // that is switched on.
  upd->SetProcessComments(kDefaultProcessComments | ProcessCommentBit(qpcSharp));
  upd->RunStatement();
  // Row 10 is gone, row 11 carries the whole literal, and rows 20 and 30 keep "c" and "z".
  EXPECT_EQ(Column("SELECT item FROM " + detail_ + " ORDER BY id"),
               (std::vector<std::string>{"a -- b # c", "c", "z"}));

  // Without ParamCheck the text is taken as it is and Params stay as they were.
  auto q = Query("SELECT id FROM " + detail_ + " WHERE mid = :mid");
  ASSERT_EQ(q->Params().Count(), 1);
  // From here the new text is not parsed for markers, so the one "mid" parameter from the old text
  // remains.
  q->ParamCheck = false;
  q->SQL().SetText("SELECT id FROM " + detail_ + " WHERE id = 20");
  EXPECT_EQ(q->Params().Count(), 1);
}

// The detail takes ":id" from the master's current row through the data source, and moving the
// master refreshes it: master 1 gives "a" and "b", master 2 gives "c", master 3 gives nothing.
TEST_F(QueryTest, MasterDetailRefreshesTheParameters) {
  auto master = Table(master_);
  master->Open();
  TDataSource source(master.get());
  auto detail = Query("SELECT item FROM " + detail_ + " WHERE mid = :id ORDER BY id");
  detail->SetDataSource(&source);
  detail->Open();
  EXPECT_EQ(Walk(*detail, "item"), (std::vector<std::string>{"a", "b"}));
  master->Next();
  EXPECT_EQ(Walk(*detail, "item"), std::vector<std::string>{"c"});
  master->Next();
  EXPECT_TRUE(detail->IsEmpty());
  master->First();
  EXPECT_EQ(Walk(*detail, "item"), (std::vector<std::string>{"a", "b"}));

  // A source that follows the query itself is refused.
  TDataSource own(detail.get());
  try {
    detail->SetDataSource(&own);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Circular datalinks are not allowed");
  }
  detail->Close();
}

// CanModify is true only for the single live table. The join stays read-only even with RequestLive
// set, and without RequestLive the single table is read-only too.
TEST_F(QueryTest, RequestLiveAsksTheEngineWhetherTheRowsCanBeWritten) {
  const struct {
    const char* what;
    std::string sql;
    bool live, canModify;
  } cases[] = {
      {"one table, live", "SELECT * FROM " + master_, true, true},
      {"one table, not live", "SELECT * FROM " + master_, false, false},
      {"a join, live", "SELECT m.id, d.item FROM " + master_ + " m JOIN " + detail_ + " d ON d.mid = m.id", true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto q = Query(c.sql);
    q->RequestLive = c.live;
    q->Open();
    EXPECT_EQ(q->CanModify(), c.canModify);
  }
  // A live query writes its rows back.
  auto q = Query("SELECT * FROM " + master_ + " ORDER BY id");
  q->RequestLive = true;
  q->Open();
  q->Edit();
  q->FieldByName("name").SetAsString("uno");
  q->Post();
  EXPECT_EQ(Column("SELECT name FROM " + master_ + " WHERE id = 1"), std::vector<std::string>{"uno"});
}

// AffectedRows is -1 before anything has run and 2 after the UPDATE touches rows 10 and 11;
// RunStatement leaves the query unprepared.
TEST_F(QueryTest, AffectedRowsAndStatementsWithoutRows) {
  auto q = Query("UPDATE " + detail_ + " SET item = 'x' WHERE mid = 1");
  EXPECT_EQ(q->AffectedRows(), -1);
  q->RunStatement();
  EXPECT_EQ(q->AffectedRows(), 2);
  EXPECT_FALSE(q->Prepared());

  // Opening a statement without rows runs it and then fails; the query stays closed.
  auto u = Query("UPDATE " + detail_ + " SET item = 'y' WHERE mid = 2");
  try {
    u->Open();
    FAIL() << "no error";
  } catch (const ENoResultSet& e) {
    EXPECT_STREQ(e.what(), "Error creating cursor handle (MultiResultsetNo=0)");
  }
  EXPECT_FALSE(u->Active());
  EXPECT_EQ(Column("SELECT item FROM " + detail_ + " WHERE mid = 2"), std::vector<std::string>{"y"});
}

// The number picks a result by position from zero: 0 gives "first" and 2 gives "third". Setting -1
// closes the query but keeps 2, and 5, past the three results, makes Open throw.
TEST_F(QueryTest, MultiResultsetNoChoosesTheResult) {
  auto q = Query("SELECT 'first' AS r; SELECT 'second' AS r; SELECT 'third' AS r");
  q->Open();
  EXPECT_EQ(Walk(*q, "r"), std::vector<std::string>{"first"});
  q->SetMultiResultsetNo(2);  // reopens
  ASSERT_TRUE(q->Active());
  EXPECT_EQ(Walk(*q, "r"), std::vector<std::string>{"third"});
  q->SetMultiResultsetNo(-1);
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(q->GetMultiResultsetNo(), 2);
  q->SetMultiResultsetNo(5);
  EXPECT_THROW(q->Open(), ENoResultSet);
}

TEST_F(QueryTest, MisuseGivesTheFixedMessages) {
  // Turns each call into comparable text: the exception's message, or "no error" when the call
  // returns normally.
  const auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  auto empty = Query("");
  EXPECT_EQ(message([&] { empty->Open(); }), "No SQL statement available");
  // Nothing but a comment is left as a line break.
  auto blank = Query("-- only a comment");
  // Once the comment is removed no statement remains, so RunStatement gives the same message as
  // the empty text above.
  EXPECT_EQ(message([&] { blank->RunStatement(); }), "No SQL statement available");
  // This query has no database; its own name appears in parentheses in the message.
  TmySQLQuery lone;
  lone.Name = "qryLone";
  lone.SQL().SetText("SELECT 1");
  EXPECT_EQ(message([&] { lone.RunStatement(); }), "(qryLone) property Database is not set!");
  // The suffix gives a table name SetUp never creates; the server's error surfaces as
  // EmySQLDatabaseError and the query stays closed.
  auto bad = Query("SELECT * FROM no_such_table_" + suffix_);
  EXPECT_THROW(bad->Open(), EmySQLDatabaseError);
  EXPECT_FALSE(bad->Active());
  auto open = Query("SELECT 1 AS one");
  open->Open();
  // RunStatement is refused while the query is open, and the message starts with the query's Name.
  EXPECT_EQ(message([&] { open->RunStatement(); }), "qry: Cannot perform this operation on an open dataset");
}

// Table name and default order are read from the text before it runs: the FROM table, and "mid,
// id" from ORDER BY without the LIMIT. PSSetParams fills ":mid" from the parameter of that name,
// so only row 20 is read.
TEST_F(QueryTest, ProviderServices) {
  auto q = Query("SELECT id, item FROM " + detail_ + " WHERE mid = :mid ORDER BY mid, id LIMIT 10");
  EXPECT_EQ(q->PSGetTableName(), detail_);
  EXPECT_EQ(q->PSGetDefaultOrder(), "mid, id");
  TParams values;
  values.CreateParam(ftInteger, "mid").SetAsInteger(2);
  q->PSSetParams(values);
  q->Open();
  EXPECT_EQ(Walk(*q, "id"), std::vector<std::string>{"20"});

  // A statement with parameters runs through a query on the same database.
  TParams params;
  params.CreateParam(ftString, "item").SetAsString("it's");
  // The returned counts are affected rows: the UPDATE sets rows 10 and 11 to "it's" and the DELETE
  // removes row 30. Given a result pointer, the SELECT hands back an open query over rows 10, 11
  // and 20.
  EXPECT_EQ(q->PSExecuteStatement("UPDATE " + detail_ + " SET item = :item WHERE mid = 1", &params, nullptr), 2);
  EXPECT_EQ(q->PSExecuteStatement("DELETE FROM " + detail_ + " WHERE id = 30", nullptr, nullptr), 1);
  std::unique_ptr<TmySQLQuery> rows;
  q->PSExecuteStatement("SELECT item FROM " + detail_ + " ORDER BY id", nullptr, &rows);
  ASSERT_TRUE(rows && rows->Active());
  EXPECT_EQ(Walk(*rows, "item"), (std::vector<std::string>{"it's", "it's", "c"}));
  rows.reset();

  // A transaction holds the database until it ends.
  q->Close();
  q->PSStartTransaction();
  EXPECT_TRUE(q->PSInTransaction());
  q->PSExecuteStatement("DELETE FROM " + detail_, nullptr, nullptr);
  // Ending with false undoes the DELETE made inside the transaction: rows 10, 11 and 20 remain, so
  // the count is 3.
  q->PSEndTransaction(false);
  EXPECT_FALSE(q->PSInTransaction());
  EXPECT_EQ(Column("SELECT COUNT(*) FROM " + detail_), std::vector<std::string>{"3"});
}

// The query is prepared on a database it does not own. Disconnect drops the preparation, and
// destroying the database unprepares the query and clears its Database pointer, so q can outlive
// db.
TEST_F(QueryTest, APreparedQueryOutlivesItsDatabase) {
  auto db = Connect();
  TmySQLQuery q;
  q.SetDatabase(db.get());
  q.SQL().SetText("UPDATE " + detail_ + " SET item = item WHERE id = 10");
  q.Prepare();
  ASSERT_TRUE(q.Prepared());
  db->Disconnect();
  EXPECT_FALSE(q.Prepared());
  q.Prepare();
  db.reset();
  EXPECT_FALSE(q.Prepared());
  EXPECT_EQ(q.Database(), nullptr);
}

}  // namespace
