// The mysqlq program, run as a user would, against the private MariaDB; its
// result output is compared byte for byte with the stock client's batch mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "program_run.h"
#include "test_server.h"

namespace {

using mysqlqtest::ProgramRun;
using mysqlqtest::RunProgram;
using mysqlqtest::ToolPath;

// The stock client counts as installed when `mariadb --version` exits 0. Without it, the
// comparisons are skipped or left out.
bool StockClientInstalled() { return RunProgram({"mariadb", "--version"}).status == 0; }

// Each run works on its own table, named by process id and dropped in TearDown.
class QueryTool : public testing::Test {
 protected:
  void SetUp() override {
    server_ = testsupport::FindTestServer();
    if (!server_) return testsupport::SkipWithoutTestServer();
    tool_ = ToolPath();
    ASSERT_TRUE(std::filesystem::exists(tool_)) << tool_;
    table_ = "res_tool_" + std::to_string(getpid());
    Exec("DROP TABLE IF EXISTS " + table_);
    Exec("CREATE TABLE " + table_ + " (id INT PRIMARY KEY, txt VARCHAR(40), bin BLOB, n DECIMAL(6,2))");
    // The rows cover a tab, a NUL, a newline, a backslash, empty beside NULL, non-ASCII text and
    // binary bytes from UNHEX. The doubled backslashes in the C++ source reach the server as SQL
    // escapes.
    Exec("INSERT INTO " + table_ +
         " VALUES (1, 'tab\\there', 'nul\\0byte', 1.5), (2, 'new\\nline', 'back\\\\slash', NULL), "
         "(3, '', NULL, -2), (4, NULL, '', 0), (5, 'acentuação', UNHEX('00FF7F0A095C80'), 99.99)");
  }

  void TearDown() override {
    if (server_) Exec("DROP TABLE IF EXISTS " + table_);
  }

  void Exec(const std::string& sql) {
    // The admin connection is opened at the first Exec, with compression off.
    if (!admin_.Connected()) {
      admin_.SetCompress(false);
      ASSERT_TRUE(admin_.RealConnect(server_->host, server_->user, server_->password, server_->database, server_->port,
                                     "", true, 0))
          << admin_.ErrorMessage();
    }
    bool ok = false;
    admin_.Query(sql, true, ok);
    ASSERT_TRUE(ok) << sql << ": " << admin_.ErrorMessage();
  }

  // The password is joined to -p because a separate word after -p would be taken as something
  // else. The database comes last, before any options a case appends.
  std::vector<std::string> Connection(const std::string& program) const {
    return {program,
            "-h",
            server_->host,
            "-P",
            std::to_string(server_->port),
            "-u",
            server_->user,
            "-p" + server_->password,
            server_->database};
  }

  ProgramRun Tool(std::vector<std::string> extra, const std::string& input = "") const {
    std::vector<std::string> argv = Connection(tool_);
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProgram(argv, input);
  }

  ProgramRun Stock(std::vector<std::string> extra, const std::string& input = "") const {
    std::vector<std::string> argv = Connection("mariadb");
    // The same connection character set as ours unless a case names one.
    argv.insert(argv.begin() + 1, {"--no-defaults", "--batch", "--skip-ssl", "--default-character-set=latin1"});
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProgram(argv, input);
  }

  const testsupport::TestServer* server_ = nullptr;
  std::string tool_, table_;
  TMysqlClient admin_;
};

// Each case gives both programs the same options, except streaming: our --stream is compared with
// the stock client's --quick. The stdin case mixes comments that contain semicolons, a comment
// inside a statement, and a DELIMITER switch.
TEST_F(QueryTool, OutputMatchesTheStockClientByteForByte) {
  if (!StockClientInstalled()) GTEST_SKIP() << "the stock mariadb client is not installed";
  const std::string t = table_;
  const struct {
    const char* what;
    std::vector<std::string> ourOptions, stockOptions;
    std::string input;
  } cases[] = {
      {"escaped values and NULLs",
       {"-e", "SELECT * FROM " + t + " ORDER BY id"},
       {"-e", "SELECT * FROM " + t + " ORDER BY id"},
       ""},
      {"several statements, one without rows, an empty result",
       {"-e", "SELECT id, txt FROM " + t + " WHERE id < 3; UPDATE " + t +
                  " SET n = n WHERE id = 1; SELECT 1 AS a "
                  "FROM DUAL WHERE 0; SELECT 'x;y' AS `semi;colon`, \"q\\\"\" AS dq; SELECT NULL, 'a\\tb' AS 'h\\tx'"},
       {"-e", "SELECT id, txt FROM " + t + " WHERE id < 3; UPDATE " + t +
                  " SET n = n WHERE id = 1; SELECT 1 AS a "
                  "FROM DUAL WHERE 0; SELECT 'x;y' AS `semi;colon`, \"q\\\"\" AS dq; SELECT NULL, 'a\\tb' AS 'h\\tx'"},
       ""},
      {"streamed, empty result included",
       {"--stream", "-e", "SELECT bin FROM " + t + " ORDER BY id; SELECT 1 FROM DUAL WHERE 0"},
       {"--quick", "-e", "SELECT bin FROM " + t + " ORDER BY id; SELECT 1 FROM DUAL WHERE 0"},
       ""},
      {"compressed, no column names",
       {"--compress", "-N", "-e", "SELECT txt, n FROM " + t + " ORDER BY id DESC"},
       {"--compress", "-N", "-e", "SELECT txt, n FROM " + t + " ORDER BY id DESC"},
       ""},
      {"a character set named",
       {"--default-character-set=utf8mb4", "-e", "SELECT txt FROM " + t + " WHERE id = 5"},
       {"--default-character-set=utf8mb4", "-e", "SELECT txt FROM " + t + " WHERE id = 5"},
       ""},
      {"statements from standard input",
       {},
       {},
       "-- a comment; with a semicolon\nSELECT id FROM " + t +
           " WHERE txt = 'tab\\there';\n"
           "# another; comment\nSELECT /* ; */ COUNT(*) AS c FROM " +
           t +
           "\n;\n"
           "DELIMITER //\nSELECT 1 AS one; SELECT 2 AS two //\nDELIMITER ;\nSELECT 'end' AS e;\n  \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun ours = Tool(c.ourOptions, c.input);
    const ProgramRun stock = Stock(c.stockOptions, c.input);
    // If the stock client failed, there would be nothing to compare against, so the case stops.
    ASSERT_EQ(stock.status, 0) << stock.err;
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.err, "");
    EXPECT_EQ(ours.out, stock.out);
  }
}

TEST_F(QueryTool, ErrorsEndWithStatusOne) {
  // The second statement names a missing table; the third must never run.
  const std::string sql = "SELECT id FROM " + table_ + " WHERE id = 1; SELECT * FROM res_no_such_table; SELECT 2";
  const ProgramRun ours = Tool({"-e", sql});
  EXPECT_EQ(ours.status, 1);
  EXPECT_EQ(ours.err, "ERROR 1146: Table '" + server_->database + ".res_no_such_table' doesn't exist\n");
  EXPECT_EQ(ours.out, "id\n1\n");  // the statement before the error ran; the one after did not
  if (StockClientInstalled()) {
    EXPECT_EQ(Stock({"-e", sql}).out, ours.out);
  }

  // Statements from standard input stop at the first error as well.
  const ProgramRun piped = Tool({}, "SELECT 1 AS a;\nSELEC 2;\nSELECT 3;\n");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "a\n1\n");
  EXPECT_EQ(piped.err.rfind("ERROR 1064: You have an error in your SQL syntax", 0), 0u) << piped.err;

  // An error among the rows of a stream, after some were printed.
  const ProgramRun streamed =
      Tool({"--stream", "-e", "SELECT seq, IF(seq < 3000, seq, (SELECT 1 UNION SELECT 2)) AS v FROM seq_1_to_5000"});
  EXPECT_EQ(streamed.status, 1);
  EXPECT_EQ(streamed.err, "ERROR 1242: Subquery returns more than 1 row\n");
}

// The file holds two lines. The first load leaves a count of 2 and the refused load adds nothing.
// Both enabling spellings together load again, for a count of 4.
TEST_F(QueryTool, LocalInfileSendsOnlyTheStatementsOwnFileAndCanBeTurnedOff) {
  char path[] = "/tmp/mysqlq_local_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "one\ntwo\n", 8), 8);
  close(fd);
  const std::string table = table_ + "_local";
  Exec("DROP TABLE IF EXISTS " + table);
  Exec("CREATE TABLE " + table + " (line VARCHAR(40))");
  const std::string load = std::string("LOAD DATA LOCAL INFILE '") + path + "' INTO TABLE " + table;
  const std::string count = "SELECT COUNT(*) AS n FROM " + table;

  const ProgramRun loaded = Tool({"-e", load + "; " + count});
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.out, "n\n2\n");

  const ProgramRun refused = Tool({"--local-infile=0", "-e", load});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("ERROR 2068: LOAD DATA LOCAL INFILE refused: local files are turned off", 0), 0u)
      << refused.err;

  // "--local-infile=1" and a bare "--local-infile" must both enable local files.
  const ProgramRun again = Tool({"--local-infile=1", "--local-infile", "-e", load + "; " + count});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "n\n4\n");

  // Values other than 0 and 1 are rejected, shown here with 2.
  const ProgramRun bad = Tool({"--local-infile=2", "-e", count});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad local-infile value '2'"), std::string::npos) << bad.err;
  unlink(path);
  Exec("DROP TABLE IF EXISTS " + table);
}

TEST_F(QueryTool, ConnectionFailures) {
  // A wrong password: the server's denial comes back with its code, and nothing is printed.
  const ProgramRun denied = RunProgram({tool_, "-h", server_->host, "-P", std::to_string(server_->port),
                                     "--user=" + server_->user, "--password=wrong", "--status"});
  EXPECT_EQ(denied.status, 1);
  EXPECT_EQ(denied.err,
            "ERROR 1045: Access denied for user '" + server_->user + "'@'127.0.0.1' (using password: YES)\n");
  EXPECT_EQ(denied.out, "");

  // A port nothing listens on.
  const ProgramRun refused = RunProgram({tool_, "-h127.0.0.1", "-P1", "-u", "x", "--status"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("ERROR 2003: Can't connect to MySQL server on '127.0.0.1'", 0), 0u) << refused.err;

  const ProgramRun badOption = RunProgram({tool_, "--no-such-option"});
  EXPECT_EQ(badOption.status, 1);
  EXPECT_NE(badOption.err.find("unknown option '--no-such-option'"), std::string::npos);
}

// The report gives the server version, MariaDB's "5.5.5-10." form, along with the thread id and
// the compression and SSL states.
TEST_F(QueryTool, ConnectionReport) {
  const ProgramRun plain = Tool({"--status"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("Server version: 5.5.5-10."), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("Thread id: "), std::string::npos);
  EXPECT_NE(plain.out.find("Compression: off\nSSL: off\n"), std::string::npos) << plain.out;

  const ProgramRun secure = Tool({"--compress", "--ssl-ca=" + server_->sslCa, "--status", "-e", "SELECT 7 AS seven"});
  ASSERT_EQ(secure.status, 0) << secure.err;
  EXPECT_NE(secure.out.find("Compression: on\nSSL: on\nSSL cipher: "), std::string::npos) << secure.out;
  // The last eight bytes are exactly "seven\n7\n", so the query's result follows the report.
  EXPECT_EQ(secure.out.substr(secure.out.size() - 8), "seven\n7\n");

  // Without statements and with standard input not a terminal, nothing is run or reported.
  const ProgramRun empty = Tool({}, "");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
}

// With -v the counts go to standard error. The insert adds 2 rows, the first with id 1. The update
// changes the rows with ids 4 and 5, whose n is 0 and 99.99, and reports insert id 0.
TEST_F(QueryTool, VerboseReportsAffectedRowsAndInsertId) {
  Exec("CREATE TABLE IF NOT EXISTS " + table_ + "_ai (id INT AUTO_INCREMENT PRIMARY KEY, v INT)");
  const ProgramRun o = Tool(
      {"-v", "-e", "INSERT INTO " + table_ + "_ai (v) VALUES (1), (2); UPDATE " + table_ + " SET n = 5 WHERE id > 3"});
  Exec("DROP TABLE " + table_ + "_ai");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "affected rows: 2, insert id: 1\naffected rows: 2, insert id: 0\n");
}

// --ssl-verify-server-cert and the CA, through the plain client and through the engine's
// connection parameters (--cursor).
TEST_F(QueryTool, VerifiedTls) {
  // The refusal half runs only when a second CA is given through the environment.
  const char* otherCa = std::getenv("TEST_MYSQL_SSL_OTHER_CA");
  for (const bool engine : {false, true}) {
    std::vector<std::string> mode;
    if (engine) mode = {"--cursor"};
    // The mode option is appended after the case's TLS options, followed by -N -e "SELECT 7".
    auto with = [&](std::vector<std::string> extra) {
      extra.insert(extra.end(), mode.begin(), mode.end());
      extra.insert(extra.end(), {"-N", "-e", "SELECT 7"});
      return Tool(extra);
    };
    const ProgramRun verified = with({"--ssl-ca=" + server_->sslCa, "--ssl-verify-server-cert"});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.out, "7\n");
    if (!otherCa) continue;
    const ProgramRun refused = with({std::string("--ssl-ca=") + otherCa});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("2026"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("certificate verify failed"), std::string::npos) << refused.err;
  }
}

// Through the engine: statements and table cursors read field by field give the same
// output as the plain client, for column types whose formats agree with the server's text.
class CursorTool : public QueryTool {
 protected:
  // If the base SetUp skipped or failed, no mixed table is made and mixed_ stays empty.
  void SetUp() override {
    QueryTool::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    mixed_ = "fac_mix_" + std::to_string(getpid());
    Exec("DROP TABLE IF EXISTS " + mixed_);
    // Row 1 holds extreme values such as the largest unsigned numbers. Row 2 is all NULL and row 3
    // holds zeros and empty strings. Row 4 adds latin1 bytes, a 3000-character text and binary
    // bytes.
    Exec("CREATE TABLE " + mixed_ +
         " (id INT PRIMARY KEY, s SMALLINT, us SMALLINT UNSIGNED, big BIGINT, ubig BIGINT UNSIGNED,"
         " ui INT UNSIGNED, t TINYINT, d DATE, tm TIME, dt DATETIME, ts TIMESTAMP NULL, y YEAR, f DOUBLE,"
         " fl FLOAT, v VARCHAR(30), c CHAR(3), tx TEXT, b BLOB, st SET('x','y'), KEY by_v (v))");
    Exec("INSERT INTO " + mixed_ +
         " VALUES (1, -5, 65535, -9000000000, 18446744073709551615, 4294967295, -128, '2024-02-29', '23:59:58',"
         " '1999-12-31 23:59:59', '2001-02-03 04:05:06', 2024, 1.25, 0.5, 'tab\\there\\\\', 'ab', 'multi\\nline',"
         " 'nul\\0byte', 'x,y'),"
         " (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
         " NULL),"
         " (3, 0, 0, 0, 0, 0, 127, '0001-01-01', '00:00:00', '9999-12-31 23:59:59', NULL, 1901, -3.5e10, -2, '', '',"
         " '', '', ''),"
         " (4, 32767, 1, 1, 1, 1, 1, '1970-01-01', '12:00:01', '1899-12-30 00:00:00', '2038-01-19 03:14:07', 2155,"
         " 1e15, 3.25, 'acentua\xE7\xE3o', 'xyz', REPEAT('z', 3000), UNHEX('00FF7F0A095C80'), 'y')");
  }

  // The table is dropped only when SetUp got far enough to name it.
  void TearDown() override {
    if (!mixed_.empty()) Exec("DROP TABLE IF EXISTS " + mixed_);
    QueryTool::TearDown();
  }

  std::string mixed_;
};

// Each case gives the same rows once through the engine (--cursor or --table) and once through the
// plain client. The stock client is also compared when installed.
TEST_F(CursorTool, OutputEqualsThePlainAndTheStockClients) {
  const std::string t = mixed_;
  const std::string all = "SELECT * FROM " + t;
  const struct {
    const char* what;
    std::vector<std::string> cursorOptions, plainOptions;
    std::string input;
  } cases[] = {
      {"a statement over mixed types", {"--cursor", "-e", all + " ORDER BY id"}, {"-e", all + " ORDER BY id"}, ""},
      {"computed doubles",
       {"--cursor", "-e", "SELECT CAST(id * 1.5e-7 AS DOUBLE) AS a, CAST(1 / (id * 7) AS DOUBLE) AS b, CAST(id * "
                          "-1.234567890123456e15 AS DOUBLE) AS c FROM " + t + " ORDER BY id"},
       {"-e", "SELECT CAST(id * 1.5e-7 AS DOUBLE) AS a, CAST(1 / (id * 7) AS DOUBLE) AS b, CAST(id * "
              "-1.234567890123456e15 AS DOUBLE) AS c FROM " + t + " ORDER BY id"},
       ""},
      {"the table through a table cursor", {"--table", t}, {"-e", all}, ""},
      {"the table in the order of an index", {"--table", t, "--index", "by_v"}, {"-e", all + " ORDER BY v"}, ""},
      {"a window of the table", {"--table", t, "--offset", "1", "--limit", "2"}, {"-e", all + " LIMIT 1, 2"}, ""},
      {"several statements: no rows, an empty result, no column names",
       {"--cursor", "-N", "-e", "UPDATE " + t + " SET id = id; SELECT 1 FROM DUAL WHERE 0; SELECT v, b FROM " + t +
                                    " WHERE id < 3 ORDER BY id"},
       {"-N", "-e", "UPDATE " + t + " SET id = id; SELECT 1 FROM DUAL WHERE 0; SELECT v, b FROM " + t +
                        " WHERE id < 3 ORDER BY id"},
       ""},
      {"statements from standard input", {"--cursor"}, {}, "SELECT id, d, tm FROM " + t + ";\nSELECT 'end' AS e;\n"},
  };
  const bool stockInstalled = StockClientInstalled();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun cursor = Tool(c.cursorOptions, c.input);
    const ProgramRun plain = Tool(c.plainOptions, c.input);
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Non-empty plain output keeps a case from passing by comparing two empty outputs.
    ASSERT_NE(plain.out, "");
    EXPECT_EQ(cursor.status, 0) << cursor.err;
    EXPECT_EQ(cursor.err, "");
    EXPECT_EQ(cursor.out, plain.out);
    if (stockInstalled) {
      EXPECT_EQ(cursor.out, Stock(c.plainOptions, c.input).out);
    }
  }
}

TEST_F(CursorTool, ErrorsAndBadCommandLines) {
  const std::string missing = "ERROR 1146: Table '" + server_->database + ".fac_no_such_table' doesn't exist\n";
  const ProgramRun statement =
      Tool({"--cursor", "-e", "SELECT id FROM " + mixed_ + " WHERE id = 1; SELECT * FROM fac_no_such_table; SELECT 2"});
  EXPECT_EQ(statement.status, 1);
  EXPECT_EQ(statement.err, missing);
  EXPECT_EQ(statement.out, "id\n1\n");

  // A missing table read through a table cursor reports the same server error as a statement.
  const ProgramRun table = Tool({"--table", "fac_no_such_table"});
  EXPECT_EQ(table.status, 1);
  EXPECT_EQ(table.err, missing);

  // The engine's own errors give its code and text.
  const ProgramRun index = Tool({"--table", mixed_, "--index", "fac_no_such_index"});
  EXPECT_EQ(index.status, 1);
  EXPECT_EQ(index.err.rfind("ERROR 9997: Index does not exist.", 0), 0u) << index.err;
  EXPECT_EQ(index.out, "");

  const ProgramRun denied = RunProgram({tool_, "-h", server_->host, "-P", std::to_string(server_->port),
                                     "--user=" + server_->user, "--password=wrong", "--cursor", "-e", "SELECT 1"});
  EXPECT_EQ(denied.status, 1);
  EXPECT_EQ(denied.err.rfind("ERROR 1045: Access denied for user", 0), 0u) << denied.err;

  const struct {
    std::vector<std::string> argv;
    const char* message;
  } bad[] = {
      {{"--table", "t", "-e", "SELECT 1"}, "--table and --execute cannot be used together"},
      {{"--cursor", "--limit", "3"}, "--index, --limit and --offset need --table"},
      {{"--table", "t", "--offset", "-1"}, "bad offset '-1'"},
  };
  // These runs pass no connection options, so each message must come from checking the command
  // line.
  for (const auto& b : bad) {
    SCOPED_TRACE(b.message);
    std::vector<std::string> argv = {tool_};
    argv.insert(argv.end(), b.argv.begin(), b.argv.end());
    const ProgramRun o = RunProgram(argv);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(b.message), std::string::npos) << o.err;
  }
}

// --table reads through the table component: its Filter, SortFieldNames and Locate give the
// rows the server's WHERE and ORDER BY give, printed the same way (as the engine formats
// them: the DECIMAL column is read as a fraction).
TEST_F(QueryTool, TableFilterSortAndLocateMatchTheServer) {
  const std::string t = table_;
  const std::string all = "SELECT * FROM " + t;
  const struct {
    const char* what;
    std::vector<std::string> tableOptions;
    std::string sql;
  } cases[] = {
      {"a filter", {"--filter", "n > 0 and id <> 9"}, all + " WHERE n > 0 ORDER BY id"},
      {"a case-insensitive partial filter", {"--filter", "txt = 'NEW*'", "--filter-options", "case-insensitive"},
       all + " WHERE txt LIKE 'new%' ORDER BY id"},
      {"a filter without partial compare", {"--filter", "txt = 'new*' or n is null", "--filter-options", "no-partial"},
       all + " WHERE n IS NULL ORDER BY id"},
      {"a sort", {"--sort", "n DESC, id"}, all + " ORDER BY n DESC, id"},
      {"a locate", {"--locate", "id=3"}, all + " WHERE id = 3"},
      {"a partial locate", {"--locate", "txt=NEW", "--locate-options", "case-insensitive,partial"},
       all + " WHERE id = 2"},
      {"a locate over two fields", {"--locate", "n=-2;txt="}, all + " WHERE id = 3"},
      {"a filtered locate", {"--filter", "n >= 1.5", "--locate", "id=5"}, all + " WHERE id = 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> options = {"--table", t};
    options.insert(options.end(), c.tableOptions.begin(), c.tableOptions.end());
    const ProgramRun table = Tool(options);
    // The reference also goes through --cursor, so both sides format values through the engine.
    const ProgramRun plain = Tool({"--cursor", "-e", c.sql});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_NE(plain.out, "");
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err, "");
    EXPECT_EQ(table.out, plain.out);
  }

  // Locating a key with no row prints nothing and reports "not found".
  const ProgramRun missing = Tool({"--table", t, "--locate", "id=42"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "not found\n");
  EXPECT_EQ(missing.out, "");
  // Only row 3 passes the filter "n < 0", so id 5 cannot be located through it.
  const ProgramRun filtered = Tool({"--table", t, "--filter", "n < 0", "--locate", "id=5"});
  EXPECT_EQ(filtered.status, 1);
  EXPECT_EQ(filtered.err, "not found\n");

  // A malformed filter fails with the parser's position, and no rows are printed.
  const ProgramRun bad = Tool({"--table", t, "--filter", "n > > 1"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.rfind("ERROR: Invalid filter expression at position", 0), 0u) << bad.err;
  EXPECT_EQ(bad.out, "");
  const ProgramRun unknownField = Tool({"--table", t, "--sort", "nosuch"});
  EXPECT_EQ(unknownField.status, 1);
  EXPECT_NE(unknownField.err.find("nosuch"), std::string::npos) << unknownField.err;

  // Unlike the cursor test's bad lines, these go through Tool and carry the connection options.
  const struct {
    std::vector<std::string> argv;
    const char* message;
  } badLines[] = {
      {{"--filter", "id = 1"}, "--filter, --sort and --locate need --table"},
      {{"--table", t, "--filter-options", "case-insensitive,loud"}, "unknown filter option 'loud'"},
      {{"--table", t, "--locate", "id"}, "FIELD=VALUE expected"},
  };
  for (const auto& b : badLines) {
    SCOPED_TRACE(b.message);
    const ProgramRun o = Tool(b.argv);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(b.message), std::string::npos) << o.err;
  }
}

}  // namespace
