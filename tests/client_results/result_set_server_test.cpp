// Stored and streamed results from the private MariaDB, plain and compressed:
// navigation, values, column descriptions, multiple results, streams ended
// early and commands while a stream is open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mysql/client/client_errors.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "test_server.h"

namespace {

// Lets one query text hold several statements and return several results. SetUp passes these
// flags, which SeveralResultsInOneText and ErrorInTheSecondStatement depend on.
constexpr std::uint32_t kMultiFlags = CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;

// Parameterized on compression. The instantiation at the end runs every test once plain and once
// compressed, each on a new fixture connection.
class ResultSets : public testing::TestWithParam<bool> {
 protected:
  // Compression is chosen before RealConnect because it is settled at connect time. The Compressed
  // check ensures the compressed run did not quietly fall back to plain.
  void SetUp() override {
    server_ = testsupport::FindTestServer();
    // Returning right after the skip keeps the connect from being attempted without a server.
    if (!server_) return testsupport::SkipWithoutTestServer();
    client_.SetCompress(GetParam());
    client_.SetConnectTimeout(10);
    ASSERT_TRUE(client_.RealConnect(server_->host, server_->user, server_->password, server_->database, server_->port,
                                    "", true, kMultiFlags))
        << client_.ErrorMessage();
    ASSERT_EQ(client_.Compressed(), GetParam());
  }

  // Runs a statement as a stored query and drops its result. An ASSERT here only leaves this
  // helper, so callers continue after a failure, which gtest still records.
  void Exec(const std::string& sql) {
    bool ok = false;
    auto result = client_.Query(sql, true, ok);
    ASSERT_TRUE(ok) << sql << ": " << client_.ErrorNumber() << " " << client_.ErrorMessage();
  }

  // Uses EXPECT, since ASSERT cannot be used in a function that returns a value. Callers ASSERT on
  // the returned pointer themselves.
  std::unique_ptr<TMysqlResult> Query(const std::string& sql, bool store) {
    bool ok = false;
    auto result = client_.Query(sql, store, ok);
    EXPECT_TRUE(ok) << sql << ": " << client_.ErrorNumber() << " " << client_.ErrorMessage();
    EXPECT_TRUE(result) << sql;
    return result;
  }

  // A temporary table of `rows` rows: id 1.., name "n<id>", every third note NULL.
  void MakeNumbers(int rows) {
    // A temporary table belongs to this fixture's connection only. Each test calls this at most
    // once, because a second CREATE would fail.
    Exec("CREATE TEMPORARY TABLE res_numbers (id INT PRIMARY KEY, name VARCHAR(20), note VARCHAR(10))");
    // seq_1_to_N produces 1..N. With rows = 5 the ids are 1 to 5 and the names n1 to n5, and only
    // id 3 has a NULL note.
    if (rows > 0)
      Exec("INSERT INTO res_numbers SELECT seq, CONCAT('n', seq), IF(seq % 3 = 0, NULL, 'x') FROM seq_1_to_" +
           std::to_string(rows));
  }

  // Stays null when no test server is found and the test is skipped.
  const testsupport::TestServer* server_ = nullptr;
  TMysqlClient client_;
};

// The length comes from LengthAt, so values with zero bytes inside, such as "x\0y", keep all their
// bytes. A NULL turns into the marker "<null>".
std::string Value(const TMysqlResult& r, int column) {
  const char* v = r.ValueAt(column);
  return v ? std::string(v, r.LengthAt(column)) : "<null>";
}

TEST_P(ResultSets, StoredNavigation) {
  MakeNumbers(5);
  auto r = Query("SELECT id, name AS Nome, note FROM res_numbers ORDER BY id", true);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Stored());
  EXPECT_EQ(r->State(), 1);
  EXPECT_EQ(r->RowCount(), 5);
  EXPECT_EQ(r->RowList().size(), 5u);
  // After a store, AffectedRows reports the number of rows read, 5 here.
  EXPECT_EQ(client_.AffectedRows(), 5);
  EXPECT_EQ(client_.Status(), TMysqlClient::statusReady);

  // Right after the store: on the first row.
  EXPECT_EQ(r->RecNo(), 0);
  EXPECT_TRUE(r->Bof());
  EXPECT_FALSE(r->Eof());
  EXPECT_EQ(Value(*r, 0), "1");

  // One move with the position, Bof, Eof and id expected afterwards.
  struct Step {
    const char* move;
    std::int64_t recNo;
    bool bof, eof;
    const char* id;
  };
  // Eof is set by Last and by a Next that finds no further row. Bof is set by First and by a Prior
  // that finds none. Seeks to 5 or -1 lie outside rows 0 to 4, so they change nothing: the
  // position stays 0 with Bof still set.
  const Step steps[] = {
      {"next", 1, false, false, "2"},   {"next", 2, false, false, "3"},  {"last", 4, false, true, "5"},
      {"next", 4, false, true, "5"},    {"prior", 3, false, false, "4"}, {"seek 1", 1, false, false, "2"},
      {"prior", 0, false, false, "1"},  {"prior", 0, true, false, "1"},  {"seek 5", 0, true, false, "1"},
      {"seek -1", 0, true, false, "1"}, {"next", 1, false, false, "2"},  {"first", 0, true, false, "1"},
      {"seek 4", 4, false, false, "5"}, {"next", 4, false, true, "5"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.move);
    const std::string move = s.move;
    // On a stored result with rows, Prior and First return false. For an empty result they return
    // true.
    if (move == "next")
      r->Next();
    else if (move == "prior")
      EXPECT_EQ(r->Prior(), false);
    else if (move == "last")
      r->Last();
    else if (move == "first")
      EXPECT_EQ(r->First(), false);
    else
      r->Seek(std::stoll(move.substr(5)));
    EXPECT_EQ(r->RecNo(), s.recNo);
    EXPECT_EQ(r->Bof(), s.bof);
    EXPECT_EQ(r->Eof(), s.eof);
    EXPECT_EQ(Value(*r, 0), s.id);
  }

  // Columns by index and by name.
  EXPECT_EQ(r->FieldCount(), 3);
  EXPECT_EQ(r->FieldAt(3), nullptr);
  EXPECT_EQ(r->FieldAt(-1), nullptr);
  // "Nome" is the alias. With true the lookup is case-sensitive, so "NOME" only matches when false
  // is given.
  EXPECT_EQ(r->FieldIndex("Nome", true), 1);
  EXPECT_EQ(r->FieldIndex("NOME", true), -1);
  EXPECT_EQ(r->FieldIndex("NOME", false), 1);
  EXPECT_EQ(r->FieldIndex("nome", false), 1);
  EXPECT_EQ(r->FieldIndex("", false), -1);
  EXPECT_EQ(r->FieldIndex("missing", false), -1);
  EXPECT_EQ(r->FieldByName("note", true), r->FieldAt(2));
  EXPECT_EQ(r->FieldByName("missing", true), nullptr);
  EXPECT_EQ(r->ValueAt(3), nullptr);
  EXPECT_EQ(r->ValueAt(-1), nullptr);
  // The longest value of each column.
  EXPECT_EQ(r->FieldAt(0)->maxLength, 1u);
  // Names n1 to n5 are 2 characters long. Notes are "x" or NULL, so their longest is 1.
  EXPECT_EQ(r->FieldAt(1)->maxLength, 2u);
  EXPECT_EQ(r->FieldAt(2)->maxLength, 1u);
}

// An empty stored result is at Bof and Eof together with RecNo -1. First and Prior return true,
// and every move leaves it there.
TEST_P(ResultSets, EmptyStoredResult) {
  MakeNumbers(0);
  auto r = Query("SELECT id, name FROM res_numbers", true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->RowCount(), 0);
  EXPECT_TRUE(r->Eof());
  EXPECT_TRUE(r->Bof());
  EXPECT_TRUE(r->First());
  EXPECT_EQ(r->RecNo(), -1);
  for (int c = -1; c <= 2; ++c) EXPECT_EQ(r->ValueAt(c), nullptr);
  r->Next();
  EXPECT_TRUE(r->Eof());
  EXPECT_TRUE(r->Bof());
  EXPECT_TRUE(r->Prior());
  r->Last();
  EXPECT_EQ(r->RecNo(), -1);
  r->Seek(0);
  EXPECT_TRUE(r->Eof());
  // Lengths still returns an array for an empty result, and its entries are 0.
  EXPECT_EQ(r->Lengths()[0], 0u);
  EXPECT_EQ(client_.AffectedRows(), 0);
}

TEST_P(ResultSets, NullIsNotTheEmptyString) {
  for (bool store : {true, false}) {
    SCOPED_TRACE(store ? "stored" : "streamed");
    auto r = Query("SELECT NULL AS a, '' AS b, 'x' AS c, CAST(NULL AS CHAR) AS d", store);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ValueAt(0), nullptr);
    ASSERT_NE(r->ValueAt(1), nullptr);
    EXPECT_STREQ(r->ValueAt(1), "");
    EXPECT_STREQ(r->ValueAt(2), "x");
    EXPECT_EQ(r->ValueAt(3), nullptr);
    // In this array a non-NULL value counts one more than its bytes: '' gives 1 and 'x' gives 2.
    // NULL gives 0, so NULL and empty stay distinct, while LengthAt reports the plain length.
    const std::uint32_t* lengths = r->Lengths();
    EXPECT_EQ(lengths[0], 0u);
    EXPECT_EQ(lengths[1], 1u);
    EXPECT_EQ(lengths[2], 2u);
    EXPECT_EQ(lengths[3], 0u);
    // A bare NULL literal is described with the NULL column type.
    EXPECT_EQ(r->FieldAt(0)->type, FIELD_TYPE_NULL);
  }
}

TEST_P(ResultSets, StreamedWalk) {
  MakeNumbers(4);
  auto r = Query("SELECT id, note FROM res_numbers ORDER BY id", false);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->Stored());
  // While a stream is open the client is in statusUseResult. State 0 means rows may still come, 1
  // that the end was read, and -1 that the read failed.
  EXPECT_EQ(client_.Status(), TMysqlClient::statusUseResult);
  EXPECT_EQ(r->State(), 0);
  EXPECT_TRUE(r->RowList().empty());
  // UseResult has fetched the first row.
  EXPECT_EQ(r->RowCount(), 1);
  EXPECT_EQ(r->RecNo(), 0);
  EXPECT_TRUE(r->Bof());
  EXPECT_FALSE(r->Eof());
  EXPECT_EQ(Value(*r, 0), "1");
  EXPECT_FALSE(r->First());  // a stream does not rewind, but has rows

  std::vector<std::string> seen = {Value(*r, 0) + Value(*r, 1)};
  for (r->Next(); !r->Eof(); r->Next()) {
    EXPECT_FALSE(r->Bof());
    // RowCount counts the rows read so far, so the current row of a stream is always the last one
    // read.
    EXPECT_EQ(r->RecNo(), r->RowCount() - 1);
    seen.push_back(Value(*r, 0) + Value(*r, 1));
  }
  // Row 3's note is NULL because 3 % 3 == 0.
  EXPECT_EQ(seen, (std::vector<std::string>{"1x", "2x", "3<null>", "4x"}));
  EXPECT_EQ(r->State(), 1);
  EXPECT_EQ(r->RowCount(), 4);
  // Reading the end of the stream frees the connection, and AffectedRows then holds the 4 rows.
  EXPECT_EQ(client_.Status(), TMysqlClient::statusReady);
  EXPECT_EQ(client_.AffectedRows(), 4);
  EXPECT_EQ(r->FieldAt(0)->maxLength, 0u);  // not known for a stream
  r->Next();
  EXPECT_TRUE(r->Eof());
  EXPECT_EQ(r->State(), 1);
  r->Seek(0);  // no effect on a stream
  // The seek is ignored and the position stays on the last row, 3.
  EXPECT_EQ(r->RecNo(), 3);
  // A further statement shows that the finished stream left the connection usable.
  Exec("DO 1");
}

// Last on a stream reads every remaining row and stays on the last one: 50 rows, RecNo 49.
TEST_P(ResultSets, StreamedLastReadsTheRest) {
  MakeNumbers(50);
  auto r = Query("SELECT id FROM res_numbers ORDER BY id", false);
  ASSERT_TRUE(r);
  r->Next();
  r->Last();
  EXPECT_TRUE(r->Eof());
  EXPECT_FALSE(r->Bof());
  EXPECT_EQ(r->RowCount(), 50);
  EXPECT_EQ(r->RecNo(), 49);
  EXPECT_EQ(Value(*r, 0), "50");  // the last row stays current
  EXPECT_EQ(client_.Status(), TMysqlClient::statusReady);
  EXPECT_FALSE(r->Prior());  // Eof only for a stream without rows
  // The failed Prior leaves Bof set.
  EXPECT_TRUE(r->Bof());
}

// When the result has no rows, the end is read during Query, so the stream is finished and the
// client ready before any Next.
TEST_P(ResultSets, StreamOfAnEmptyResultEndsAtOnce) {
  MakeNumbers(0);
  auto r = Query("SELECT id FROM res_numbers", false);
  ASSERT_TRUE(r);
  EXPECT_EQ(client_.Status(), TMysqlClient::statusReady);
  EXPECT_EQ(r->State(), 1);
  EXPECT_TRUE(r->Eof());
  EXPECT_TRUE(r->Bof());
  EXPECT_EQ(r->RowCount(), 0);
  EXPECT_EQ(r->ValueAt(0), nullptr);
  EXPECT_TRUE(r->First());
  Exec("DO 1");
}

TEST_P(ResultSets, CommandWhileStreamingIsOutOfSync) {
  MakeNumbers(3);
  auto r = Query("SELECT id FROM res_numbers ORDER BY id", false);
  ASSERT_TRUE(r);
  bool ok = true;
  EXPECT_EQ(client_.Query("SELECT 1", true, ok), nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(client_.ErrorNumber(), CR_COMMANDS_OUT_OF_SYNC);
  // The expected text keeps the two spaces after the semicolon exactly.
  EXPECT_EQ(client_.ErrorMessage(), "Commands out of sync;  You can't run this command now");
  // SelectDb is refused the same way as a query while the stream is open.
  EXPECT_FALSE(client_.SelectDb(server_->database));
  EXPECT_EQ(client_.ErrorNumber(), CR_COMMANDS_OUT_OF_SYNC);
  // The stream is intact.
  std::string ids = Value(*r, 0);
  for (r->Next(); !r->Eof(); r->Next()) ids += Value(*r, 0);
  EXPECT_EQ(ids, "123");
  // The stream still reaches its normal end, State 1, after the refused commands.
  EXPECT_EQ(r->State(), 1);
  Exec("DO 1");
}

TEST_P(ResultSets, StreamFreedEarlyLeavesTheConnectionUsable) {
  // Enough rows that most are still on their way when the result goes.
  MakeNumbers(20000);
  {
    auto r = Query("SELECT id, name, note FROM res_numbers ORDER BY id", false);
    ASSERT_TRUE(r);
    r->Next();
    // Query made row 1 current and Next moved to row 2.
    EXPECT_EQ(Value(*r, 0), "2");
  }
  // Destroying an unfinished stream must bring the connection back to ready. AffectedRows keeps 2,
  // the rows read before the result went.
  EXPECT_EQ(client_.Status(), TMysqlClient::statusReady);
  EXPECT_EQ(client_.AffectedRows(), 2);
  // The count shows that no leftover rows of the freed stream were taken as this query's answer.
  auto next = Query("SELECT COUNT(*) FROM res_numbers", true);
  ASSERT_TRUE(next);
  EXPECT_EQ(Value(*next, 0), "20000");
}

TEST_P(ResultSets, StreamOutlivingTheConnection) {
  MakeNumbers(10);
  auto r = Query("SELECT id FROM res_numbers", false);
  ASSERT_TRUE(r);
  // Closing the client under an open stream turns the next reads into failures: Eof with State -1,
  // and Last gives the same.
  client_.Close();
  r->Next();
  EXPECT_TRUE(r->Eof());
  EXPECT_EQ(r->State(), -1);
  r->Last();
  EXPECT_EQ(r->State(), -1);
}

TEST_P(ResultSets, LargeManyAndBinaryValues) {
  Exec("CREATE TEMPORARY TABLE res_blobs (id INT, data LONGBLOB)");
  Exec(
      "INSERT INTO res_blobs VALUES (1, REPEAT('a', 70000)), (2, CONCAT('x', CHAR(0), 'y')), (3, ''), "
      "(4, NULL), (5, REPEAT('b', 300))");
  for (bool store : {true, false}) {
    SCOPED_TRACE(store ? "stored" : "streamed");
    auto r = Query("SELECT id, data FROM res_blobs ORDER BY id", store);
    ASSERT_TRUE(r);
    std::vector<std::string> values;
    // Both modes leave the first row current after Query, so the loop reads before it moves.
    for (; !r->Eof(); r->Next()) values.push_back(Value(*r, 1));
    EXPECT_EQ(values, (std::vector<std::string>{std::string(70000, 'a'), std::string("x\0y", 3), "", "<null>",
                                                std::string(300, 'b')}));
    if (store) {
      // maxLength is filled only for stored results. The longest value here is 70,000 bytes.
      EXPECT_EQ(r->FieldAt(1)->maxLength, 70000u);
    }
  }

  // Many rows in a stored result, reached in any order.
  MakeNumbers(30000);
  auto r = Query("SELECT id, name, note FROM res_numbers ORDER BY id", true);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->RowCount(), 30000);
  // Seeks in any order reach the right row: index row holds id row + 1. For example, 29999 holds
  // id 30000, whose note is NULL since 30000 % 3 == 0.
  for (std::int64_t row : {29999, 0, 12345, 2, 20000}) {
    r->Seek(row);
    EXPECT_EQ(Value(*r, 0), std::to_string(row + 1));
    EXPECT_EQ(Value(*r, 1), "n" + std::to_string(row + 1));
    EXPECT_EQ(Value(*r, 2), (row + 1) % 3 == 0 ? "<null>" : "x");
  }
  // The longest name is "n30000", 6 characters.
  EXPECT_EQ(r->FieldAt(1)->maxLength, 6u);
}

TEST_P(ResultSets, RowsExchangeTheirValues) {
  MakeNumbers(3);
  auto r = Query("SELECT id, note FROM res_numbers ORDER BY id", true);
  ASSERT_TRUE(r);
  auto rows = r->RowList();
  // Swaps all values of rows 0 and 2 inside the result's row store.
  rows[0].ExchangeValues(rows[2]);
  EXPECT_EQ(Value(*r, 0), "1");  // the current row is what the last move made current
  r->First();
  // Row 0 now holds the former row 2: id 3 with a NULL note.
  EXPECT_EQ(Value(*r, 0) + Value(*r, 1), "3<null>");
  r->Last();
  EXPECT_EQ(Value(*r, 0) + Value(*r, 1), "1x");
  r->Seek(1);
  EXPECT_EQ(Value(*r, 0), "2");
  EXPECT_STREQ(rows[2].ValueAt(0), "1");
  // The NULL note moved to rows[0] along with the id.
  EXPECT_EQ(rows[0].ValueAt(1), nullptr);
}

TEST_P(ResultSets, ResultsOutliveTheirClient) {
  auto client = std::make_unique<TMysqlClient>();
  client->SetCompress(GetParam());
  // No multi-statement flags and no database are given; neither is needed here.
  ASSERT_TRUE(client->RealConnect(server_->host, server_->user, server_->password, "", server_->port, "", true, 0));
  bool ok = false;
  auto r = client->Query("SELECT 'kept' AS v", true, ok);
  ASSERT_TRUE(r);
  // The stored query finished reading, so a stream can be opened right after it on the same
  // client.
  auto stream = client->Query("SELECT 1 UNION ALL SELECT 2", false, ok);
  ASSERT_TRUE(stream);
  client.reset();  // detaches the stream
  EXPECT_STREQ(r->ValueAt(0), "kept");
  r->Next();
  EXPECT_TRUE(r->Eof());
  stream->Next();
  EXPECT_TRUE(stream->Eof());
  // A detached stream fails its next read with State -1, while the stored result keeps its rows.
  EXPECT_EQ(stream->State(), -1);
  stream.reset();
}

TEST_P(ResultSets, ColumnDescriptionsAndFlags) {
  Exec(
      "CREATE TEMPORARY TABLE res_types (id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, "
      "code CHAR(4) NOT NULL UNIQUE, "
      "stamp TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, bits BIT(10), price "
      "DECIMAL(10,2), "
      "amount DOUBLE, kind ENUM('a','b'), tags SET('x','y'), body TEXT, bin VARBINARY(8), yr YEAR, "
      "day DATE, big BIGINT ZEROFILL, KEY(price))");
  Exec("INSERT INTO res_types (code, stamp, bits, price) VALUES ('c1', '2020-01-02 03:04:05', b'101', 1.5)");
  auto r = Query("SELECT t.*, 1 + 1 AS two FROM res_types AS t", true);
  ASSERT_TRUE(r);
  // Thirteen table columns plus the computed "two" make 14.
  ASSERT_EQ(r->FieldCount(), 14);

  const TMysqlField* id = r->FieldByName("id", true);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->type, FIELD_TYPE_LONG);
  EXPECT_TRUE(IsNotNull(id));
  EXPECT_TRUE(IsPrimaryKey(id));
  EXPECT_TRUE(IsAutoIncrement(id));
  EXPECT_TRUE(IsUnsigned(id));
  EXPECT_TRUE(id->flags & NUM_FLAG);
  EXPECT_EQ(id->table, "t");
  EXPECT_EQ(id->physicalTable, "res_types");
  EXPECT_EQ(id->database, server_->database);
  EXPECT_EQ(id->catalog, "def");
  EXPECT_EQ(id->physicalName, "id");
  EXPECT_FALSE(id->defaultValue);

  EXPECT_TRUE(IsUniqueKey(r->FieldByName("code", true)));
  const TMysqlField* stamp = r->FieldByName("stamp", true);
  EXPECT_EQ(stamp->type, FIELD_TYPE_TIMESTAMP);
  // 19 is the length of the "YYYY-MM-DD HH:MM:SS" form.
  EXPECT_EQ(stamp->length, 19u);
  EXPECT_TRUE(stamp->flags & TIMESTAMP_FLAG);
  EXPECT_FALSE(stamp->flags & NUM_FLAG);  // the 19-character form is not numeric
  EXPECT_STREQ(r->ValueAt(2), "2020-01-02 03:04:05");
  const TMysqlField* bits = r->FieldByName("bits", true);
  EXPECT_EQ(bits->type, FIELD_TYPE_BIT);
  EXPECT_TRUE(IsUnsigned(bits));
  EXPECT_EQ(r->LengthAt(3), 2u);  // BIT(10) as two raw bytes
  // b'101' is 5, stored in two bytes with the high byte first.
  EXPECT_EQ(std::string(r->ValueAt(3), 2), std::string("\x00\x05", 2));
  EXPECT_EQ(r->FieldByName("price", true)->type, FIELD_TYPE_NEWDECIMAL);
  EXPECT_EQ(r->FieldByName("price", true)->decimals, 2u);
  EXPECT_TRUE(r->FieldByName("price", true)->flags & MULTIPLE_KEY_FLAG);
  EXPECT_TRUE(r->FieldByName("amount", true)->flags & NUM_FLAG);
  EXPECT_TRUE(IsEnum(r->FieldByName("kind", true)));
  EXPECT_TRUE(IsSet(r->FieldByName("tags", true)));
  EXPECT_TRUE(IsBlob(r->FieldByName("body", true)));
  EXPECT_TRUE(IsBinary(r->FieldByName("bin", true)));
  EXPECT_TRUE(r->FieldByName("yr", true)->flags & NUM_FLAG);
  EXPECT_FALSE(r->FieldByName("day", true)->flags & NUM_FLAG);
  EXPECT_TRUE(IsZeroFill(r->FieldByName("big", true)));
  const TMysqlField* two = r->FieldByName("two", true);
  // A computed column has no table name.
  EXPECT_EQ(two->table, "");
  EXPECT_TRUE(two->flags & NUM_FLAG);
}

// Four statements give three result sets. DO gives none, which NextResult reports as a null result
// with ok true.
TEST_P(ResultSets, SeveralResultsInOneText) {
  for (bool store : {true, false}) {
    SCOPED_TRACE(store ? "stored" : "streamed");
    bool ok = false;
    auto first = client_.Query(
        "SELECT 1 AS a; DO 0; SELECT 'x' AS b, NULL AS c UNION ALL SELECT 'y', 'z'; "
        "SELECT 3",
        store, ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(first);
    EXPECT_EQ(Value(*first, 0), "1");
    first.reset();  // a stream must end before the next result
    // MoreResults is checked only after the first result is released, since a stream must end
    // before the next result.
    EXPECT_TRUE(client_.MoreResults());

    auto none = client_.NextResult(store, ok);  // DO: no rows
    EXPECT_TRUE(ok);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(client_.MoreResults());

    auto third = client_.NextResult(store, ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(third);
    std::string rows;
    for (; !third->Eof(); third->Next()) rows += Value(*third, 0) + Value(*third, 1) + ";";
    EXPECT_EQ(rows, "x<null>;yz;");
    EXPECT_EQ(third->FieldAt(1)->name, "c");

    auto fourth = client_.NextResult(store, ok);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(Value(*fourth, 0), "3");
    fourth.reset();
    EXPECT_FALSE(client_.MoreResults());
    // After the last result, NextResult returns null with ok false yet ErrorNumber 0. So ok false
    // alone does not mean an error.
    EXPECT_EQ(client_.NextResult(store, ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(client_.ErrorNumber(), 0);
  }
}

// An error in the second statement stops the batch: the server clears the more-results flag, so
// the third statement's result never arrives, yet the connection stays usable.
TEST_P(ResultSets, ErrorInTheSecondStatement) {
  bool ok = false;
  auto first = client_.Query("SELECT 1; SELECT * FROM res_no_such_table; SELECT 3", true, ok);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(first);
  EXPECT_TRUE(client_.MoreResults());
  auto second = client_.NextResult(true, ok);
  EXPECT_EQ(second, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(client_.ErrorNumber(), 1146);
  EXPECT_NE(client_.ErrorMessage().find("res_no_such_table"), std::string::npos);
  // The flag is read directly from the server status to confirm that MoreResults follows it.
  EXPECT_FALSE(client_.ServerStatus() & SERVER_MORE_RESULTS_EXISTS);
  EXPECT_FALSE(client_.MoreResults());
  auto after = Query("SELECT 4", true);
  ASSERT_TRUE(after);
  EXPECT_EQ(Value(*after, 0), "4");
}

// Rows up to seq 2999 come out normally. At 3000 the subquery yields two rows, so the server fails
// partway through. A stored query returns no result; a stream delivers rows first and then ends
// with State -1.
TEST_P(ResultSets, ServerErrorWhileRowsArrive) {
  // The error surfaces only after some rows have been sent.
  for (bool store : {true, false}) {
    SCOPED_TRACE(store ? "stored" : "streamed");
    bool ok = false;
    auto r = client_.Query("SELECT seq, IF(seq < 3000, seq, (SELECT 1 UNION SELECT 2)) FROM seq_1_to_5000", store, ok);
    if (store) {
      EXPECT_EQ(r, nullptr);
      EXPECT_FALSE(ok);
    } else {
      ASSERT_TRUE(r);
      while (!r->Eof()) r->Next();
      EXPECT_EQ(r->State(), -1);
      EXPECT_GT(r->RowCount(), 0);
    }
    EXPECT_EQ(client_.ErrorNumber(), 1242);  // subquery returns more than 1 row
    // In both modes the server's error leaves the client ready for the next query.
    EXPECT_EQ(client_.Status(), TMysqlClient::statusReady);
    r.reset();
    auto after = Query("SELECT 5", true);
    ASSERT_TRUE(after);
    EXPECT_EQ(Value(*after, 0), "5");
  }
}

// Names the two runs Plain and Compressed, so a failure shows which mode it came from.
INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, ResultSets, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Compressed" : "Plain"; });

}  // namespace
