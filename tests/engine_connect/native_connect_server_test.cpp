// The engine connection against the private MariaDB: connect options, failures,
// table listing, transactions, direct execution and character-set discovery.
#include <gtest/gtest.h>

#include <functional>

#include "engine_connect_support.h"
#include "mysql/client/charsets.h"
#include "mysql/engine/engine_errors.h"
#include "mysql/engine/server_version.h"

namespace {

using engconn::Connected;
using engconn::ParamsFor;
using engconn::QueryValue;
using engconn::SessionCounter;

// Discards the affected-row count; any failure propagates as an exception.
void Exec(TNativeConnect& connection, const std::string& sql) {
  std::int64_t rows = 0;
  connection.ExecuteDirect(sql, rows);
}

// Runs the call and returns the engine exception it raised.
EmySQLException Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const EmySQLException& e) {
    return e;
  }
  // Reached only when the call returned normally. The returned exception carries engOK, which the
  // callers' checks on ErrorCode will not match.
  ADD_FAILURE() << "nothing raised";
  return EmySQLException(engOK);
}

// The numeric version must equal the parse of the client's version string and be at least
// kFullTablesVersion. Multi-statement support must be negotiated.
TEST(NativeConnectServer, ConnectsOnceAndKnowsTheServerVersion) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  EXPECT_TRUE(connection->IsConnected);
  EXPECT_EQ(connection->ServerVersionNumber, ParseServerVersion(connection->Client->ServerVersion()));
  EXPECT_GE(connection->ServerVersionNumber, kFullTablesVersion);
  EXPECT_TRUE(connection->Client->ClientFlags() & CLIENT_MULTI_STATEMENTS);

  const std::uint32_t threadId = connection->Client->ThreadId();
  // A second Connect on an open connection must keep the same server thread, so it does not
  // reconnect.
  connection->Connect();
  EXPECT_EQ(connection->Client->ThreadId(), threadId);
  EXPECT_EQ(QueryValue(*connection, "SELECT DATABASE()"), srv->database);
}

// The setup block creates row (1, 5) and closes its connection at the block's end. For each case,
// a connection without the option must not show the effect, and one with ConnectOptionBit(option)
// must.
TEST(NativeConnectServer, EachOptionTheServerHonours) {
  REQUIRE_TEST_SERVER(srv);
  {
    auto setup = Connected(*srv);
    Exec(*setup, "CREATE TABLE IF NOT EXISTS ec_conn_rows (id INT PRIMARY KEY, v INT)");
    Exec(*setup, "REPLACE INTO ec_conn_rows VALUES (1, 5)");
  }
  const struct {
    const char* name;
    TConnectOption option;
    std::function<bool(TNativeConnect&)> inEffect;
  } cases[] = {
      {"compress", coCompress,
       [](TNativeConnect& c) {
         // Compression is checked on both sides: the client flag and the server's session status
         // value in column 1.
         return c.Client->Compressed() && QueryValue(c, "SHOW SESSION STATUS LIKE 'Compression'", 1) == "ON";
       }},
      {"ssl", coSSL,
       [](TNativeConnect& c) {
         return c.Client->UsingSsl() && !QueryValue(c, "SHOW SESSION STATUS LIKE 'Ssl_cipher'", 1).empty();
       }},
      {"found rows", coFoundRows,
       [](TNativeConnect& c) {
         // An update that changes nothing counts its matched row only with found rows.
         std::int64_t rows = -1;
         // v is already 5, so the row is matched but not changed. Without found rows the count
         // would be 0.
         c.ExecuteDirect("UPDATE ec_conn_rows SET v = 5 WHERE id = 1", rows);
         return rows == 1;
       }},
      {"ignore spaces", coIgnoreSpaces,
       [](TNativeConnect& c) { return QueryValue(c, "SELECT @@SESSION.sql_mode").find("IGNORE_SPACE") != std::string::npos; }},
  };
  for (const auto& c : cases) {
    auto without = Connected(*srv);
    EXPECT_FALSE(c.inEffect(*without)) << c.name;
    auto with = Connected(*srv, ConnectOptionBit(c.option));
    EXPECT_TRUE(c.inEffect(*with)) << c.name;
  }
  // These only tell the server about the client; it must still accept them.
  for (TConnectOption option : {coInteractive, coNoSchema, coODBC}) {
    auto connection = Connected(*srv, ConnectOptionBit(option));
    EXPECT_EQ(QueryValue(*connection, "SELECT 1 + 1"), "2") << static_cast<int>(option);
  }
  // 0x7F sets the low seven bits. The connection must still work with both SSL and compression
  // active.
  auto all = Connected(*srv, 0x7F);
  EXPECT_TRUE(all->Client->UsingSsl() && all->Client->Compressed());
  EXPECT_EQ(QueryValue(*all, "SELECT 1 + 1"), "2");
}

// Each case spoils one parameter so the client library fails. 1045 is access denied, 1049 is an
// unknown database, and 2003 is an unreachable server. The exception must point back at the
// connection, and its text must match both GetErrorText and what().
TEST(NativeConnectServer, ConnectFailuresCarryTheClientError) {
  REQUIRE_TEST_SERVER(srv);
  const struct {
    const char* name;
    std::function<void(TStringList&)> change;
    std::uint16_t nativeError;
  } cases[] = {
      {"wrong password", [](TStringList& p) { p.SetValue("PWD", "wrong"); }, 1045},
      {"unknown database", [](TStringList& p) { p.SetValue("DatabaseName", "ec_conn_nowhere"); }, 1049},
      {"closed port", [](TStringList& p) { p.SetValue("Port", "1"); }, 2003},
  };
  for (const auto& c : cases) {
    TStringList params = ParamsFor(*srv);
    c.change(params);
    TNativeConnect connection(0);
    connection.LoadParams(params);
    const EmySQLException e = Raised([&] { connection.Connect(); });
    EXPECT_EQ(e.ErrorCode, engNativeError) << c.name;
    EXPECT_FALSE(e.EngineOnly) << c.name;
    EXPECT_EQ(e.Connection, &connection) << c.name;
    EXPECT_EQ(e.NativeError, c.nativeError) << c.name;
    EXPECT_EQ(e.ErrorText, connection.GetErrorText()) << c.name;
    EXPECT_EQ(std::string(e.what()), connection.GetErrorText()) << c.name;
    EXPECT_FALSE(connection.IsConnected) << c.name;

    // The facade's view of it: the server's number with its text.
    TEngineLastError last;
    // ExceptionToResult maps the exception back to engNativeError and copies the server number and
    // text into LastError.
    EXPECT_EQ(ExceptionToResult(std::make_exception_ptr(e), last), engNativeError);
    EXPECT_EQ(last.LastNativeError, c.nativeError) << c.name;
    EXPECT_EQ(last.LastErrorText, connection.GetErrorText()) << c.name;
  }
}

// names is seeded with a stale line to prove that GetTableNames replaces the list rather than
// appending. Views must be listed alongside tables.
TEST(NativeConnectServer, TablesAndViewsExist) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  Exec(*connection, "CREATE TABLE IF NOT EXISTS ec_conn_table (id INT)");
  Exec(*connection, "CREATE OR REPLACE VIEW ec_conn_view AS SELECT id FROM ec_conn_table");

  TStringList names;
  names.Add("stale line");
  connection->GetTableNames(names);
  EXPECT_GE(names.IndexOf("ec_conn_table"), 0);
  EXPECT_GE(names.IndexOf("ec_conn_view"), 0);
  EXPECT_LT(names.IndexOf("stale line"), 0);

  // The existence check ignores case, so "EC_CONN_Table" passes.
  for (const char* name : {"ec_conn_table", "ec_conn_view", "EC_CONN_Table"}) {
    EXPECT_NO_THROW(connection->CheckTableExists(name)) << name;
  }
  // A prefix of an existing name ("ec_conn_tab") does not match, and an empty name fails the same
  // way. The error text is the name that was asked for.
  for (const char* name : {"ec_conn_missing", "ec_conn_tab", ""}) {
    const EmySQLException e = Raised([&] { connection->CheckTableExists(name); });
    EXPECT_EQ(e.ErrorCode, engNoSuchTable) << name;
    EXPECT_TRUE(e.EngineOnly) << name;
    EXPECT_EQ(e.ErrorText, name);
  }
}

// Listing tables on a connection that was only loaded must connect it first.
TEST(NativeConnectServer, TableListingConnectsFirst) {
  REQUIRE_TEST_SERVER(srv);
  TNativeConnect connection(0);
  connection.LoadParams(ParamsFor(*srv));
  TStringList names;
  connection.GetTableNames(names);
  EXPECT_TRUE(connection.IsConnected);
}

// std::stol throws if the query's text is not a number.
long RowCount(TNativeConnect& connection, const std::string& table) {
  return std::stol(QueryValue(connection, "SELECT COUNT(*) FROM " + table));
}

// observer is a second session, so it sees only committed rows.
TEST(NativeConnectServer, TransactionsCommitAndRollBack) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  auto observer = Connected(*srv);
  Exec(*connection, "CREATE TABLE IF NOT EXISTS ec_conn_tx (id INT PRIMARY KEY) ENGINE=InnoDB");
  Exec(*connection, "DELETE FROM ec_conn_tx");

  connection->BeginTransaction(tiReadCommitted);
  TTransactionInfo info = connection->GetTransactionInfo();
  EXPECT_EQ(info.State, 1u);
  EXPECT_EQ(info.Isolation, static_cast<std::uint32_t>(tiReadCommitted));
  // A second begin sends nothing and keeps the recorded isolation.
  connection->BeginTransaction(tiRepeatableRead);
  EXPECT_EQ(connection->GetTransactionInfo().Isolation, static_cast<std::uint32_t>(tiReadCommitted));
  Exec(*connection, "INSERT INTO ec_conn_tx VALUES (1)");
  EXPECT_EQ(RowCount(*observer, "ec_conn_tx"), 0);
  // The counts that follow show that true rolls back: the inserted row is gone even from the same
  // session.
  connection->EndTransaction(true);
  EXPECT_EQ(connection->GetTransactionInfo().State, 0u);
  EXPECT_EQ(RowCount(*connection, "ec_conn_tx"), 0);

  // Even with dirty-read isolation here, the other session cannot see the uncommitted row.
  connection->BeginTransaction(tiDirtyRead);
  Exec(*connection, "INSERT INTO ec_conn_tx VALUES (2)");
  EXPECT_EQ(RowCount(*observer, "ec_conn_tx"), 0);
  // false commits, so the observer then counts the one row.
  connection->EndTransaction(false);
  EXPECT_EQ(connection->GetTransactionInfo().State, 0u);
  EXPECT_EQ(RowCount(*observer, "ec_conn_tx"), 1);
}

// Another session kills this connection's server thread while a transaction is open. The commit
// must fail with the server's error text, the transaction state must still reset to 0, and the row
// must never be committed.
TEST(NativeConnectServer, CommitOnALostConnectionIsAnError) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  auto killer = Connected(*srv);
  Exec(*connection, "CREATE TABLE IF NOT EXISTS ec_conn_lost (id INT PRIMARY KEY) ENGINE=InnoDB");
  Exec(*connection, "DELETE FROM ec_conn_lost");

  connection->BeginTransaction(tiRepeatableRead);
  Exec(*connection, "INSERT INTO ec_conn_lost VALUES (1)");
  Exec(*killer, "KILL " + std::to_string(connection->Client->ThreadId()));

  const EmySQLException e = Raised([&] { connection->EndTransaction(false); });
  EXPECT_EQ(e.ErrorCode, engNativeError);
  EXPECT_FALSE(e.ErrorText.empty());
  EXPECT_EQ(connection->GetTransactionInfo().State, 0u);
  EXPECT_EQ(RowCount(*killer, "ec_conn_lost"), 0);
}

TEST(NativeConnectServer, ExecuteDirectReadsEveryResult) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  Exec(*connection, "CREATE TABLE IF NOT EXISTS ec_conn_multi (id INT PRIMARY KEY, v INT)");
  Exec(*connection, "DELETE FROM ec_conn_multi");

  std::int64_t rows = -1;
  // Four statements are sent in one call, including a SELECT whose result must also be read.
  connection->ExecuteDirect(
      "INSERT INTO ec_conn_multi VALUES (1, 0); SELECT * FROM ec_conn_multi; "
      "INSERT INTO ec_conn_multi VALUES (2, 0), (3, 0); UPDATE ec_conn_multi SET v = 1 WHERE id > 1",
      rows);
  // The UPDATE matches ids 2 and 3, so the count is 2.
  EXPECT_EQ(rows, 2);  // of the last statement
  // Nothing is left pending: the next statement runs in step.
  EXPECT_EQ(QueryValue(*connection, "SELECT SUM(v) FROM ec_conn_multi"), "2");
  connection->ExecuteDirect("DELETE FROM ec_conn_multi WHERE id = 3", rows);
  EXPECT_EQ(rows, 1);
}

// In each case execution stops at the first failing statement. The first case inserts row 1, then
// hits a missing table (1146), so the third insert never runs. The second case is a duplicate key
// (1062). The third is a syntax error (1064) in the first statement, so insert 3 is skipped. Each
// case leaves one row.
TEST(NativeConnectServer, ExecuteDirectFailures) {
  REQUIRE_TEST_SERVER(srv);
  auto connection = Connected(*srv);
  Exec(*connection, "CREATE TABLE IF NOT EXISTS ec_conn_fail (id INT PRIMARY KEY)");
  Exec(*connection, "DELETE FROM ec_conn_fail");

  const struct {
    const char* sql;
    std::uint16_t nativeError;
    long rowsAfter;
  } cases[] = {
      {"INSERT INTO ec_conn_fail VALUES (1); INSERT INTO ec_conn_missing VALUES (1); "
       "INSERT INTO ec_conn_fail VALUES (2)",
       1146, 1},
      {"INSERT INTO ec_conn_fail VALUES (1)", 1062, 1},
      {"SELEC 1; INSERT INTO ec_conn_fail VALUES (3)", 1064, 1},
  };
  for (const auto& c : cases) {
    std::int64_t rows = 99;
    const EmySQLException e = Raised([&] { connection->ExecuteDirect(c.sql, rows); });
    EXPECT_EQ(e.ErrorCode, engNativeError) << c.sql;
    EXPECT_EQ(e.NativeError, c.nativeError) << c.sql;
    // A failed call must not touch the caller's count.
    EXPECT_EQ(rows, 99) << c.sql;
    // The connection stays usable and the statements before the failure took effect.
    EXPECT_EQ(RowCount(*connection, "ec_conn_fail"), c.rowsAfter) << c.sql;
  }

  std::int64_t rows = 99;
  const EmySQLException empty = Raised([&] { connection->ExecuteDirect("", rows); });
  // Empty SQL is refused by the engine itself as engQueryEmpty.
  EXPECT_EQ(empty.ErrorCode, engQueryEmpty);
}

// Sets up a database with the character set, once per process.
void EnsureDatabase(TNativeConnect& connection, const std::string& name, const std::string& charset) {
  // IF NOT EXISTS makes repeated runs harmless. The name and charset go into the SQL unquoted, so
  // they must be plain identifiers.
  Exec(connection, "CREATE DATABASE IF NOT EXISTS " + name + " CHARACTER SET " + charset);
}

// Every case sets the client and results charsets to cp1250 first, then expects GetCharacterSet to
// return latin1. Com_set_option counts the SET statements the session runs, which shows whether
// the connection sent one. When the database and server charsets agree, nothing is sent and cp1250
// stays. Otherwise one SET switches the session to latin1.
TEST(NativeConnectServer, CharacterSetDiscovery) {
  REQUIRE_TEST_SERVER(srv);
  {
    auto setup = Connected(*srv);
    EnsureDatabase(*setup, "ec_conn_latin1", "latin1");
    EnsureDatabase(*setup, "ec_conn_utf8", "utf8mb4");
  }
  const struct {
    const char* name;
    std::string database;
    std::string sessionServerCharset;  // empty: the server's own (latin1)
    std::string sessionCharset;  // what the session talks afterwards
    bool setSent;
  } cases[] = {
      {"database and server agree", srv->database, "", "cp1250", false},
      {"latin1 database, other server charset", "ec_conn_latin1", "utf8mb4", "latin1", true},
      // No single-byte table for utf8mb4: the session talks latin1 and the server converts.
      {"utf8 database, latin1 server", "ec_conn_utf8", "", "latin1", true},
  };
  for (const auto& c : cases) {
    auto connection = Connected(*srv, 0, c.database);
    if (!c.sessionServerCharset.empty()) {
      Exec(*connection, "SET SESSION character_set_server = " + c.sessionServerCharset);
    }
    Exec(*connection, "SET SESSION character_set_client = cp1250, character_set_results = cp1250");
    const long setsBefore = SessionCounter(*connection, "Com_set_option");

    EXPECT_EQ(connection->GetCharacterSet(), CharsetIdFromName("latin1")) << c.name;

    EXPECT_EQ(SessionCounter(*connection, "Com_set_option") - setsBefore, c.setSent ? 1 : 0) << c.name;
    EXPECT_EQ(QueryValue(*connection, "SELECT @@character_set_client"), c.sessionCharset) << c.name;
    EXPECT_EQ(QueryValue(*connection, "SELECT @@character_set_results"), c.sessionCharset) << c.name;
  }
  // Guards against a zero latin1 id, which could make the comparison above pass against a zero
  // result.
  EXPECT_NE(CharsetIdFromName("latin1"), 0);
}

}  // namespace
