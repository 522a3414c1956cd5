// The monitor hook's filtering and trace records, and the traces the engine
// connection sends at connect, statements, transactions and disconnect.
#include <gtest/gtest.h>

#include "engine_connect_support.h"
#include "mysql/engine/engine_errors.h"

namespace {

using engconn::Connected;
using engconn::TraceRecorder;

// Reports a fixed database name, while its error text is set per test so each trace's ErrorText
// can be checked.
struct FakeConnection : TMonitoredConnection {
  std::string MonitorDatabaseName() const override { return "loja"; }
  std::string MonitorErrorText() const override { return error; }
  std::string error;
};

// The statement, row and connection error are set per test. An empty statement makes the dataset
// behave as a table in the traces.
struct FakeDataSet : TMonitoredDataSet {
  const TMonitoredConnection& MonitorConnection() const override { return connection; }
  std::string MonitorStatementText() const override { return statement; }
  std::string MonitorTableName() const override { return "cadempresa"; }
  std::int64_t MonitorRowNumber() const override { return row; }
  FakeConnection connection;
  std::string statement;
  std::int64_t row = -1;
};

// With no publisher attached the monitor count is zero, and tracing must still not throw.
TEST(MonitorHook, OneHookPerProcessWithoutMonitorByDefault) {
  TMySQLMonitorHook* hook = MonitorHook();
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(MonitorHook(), hook);
  EXPECT_TRUE(hook->Enabled());
  EXPECT_TRUE(hook->Initialized());  // the shared objects are open
  EXPECT_EQ(hook->MonitorCount(), 0);
  FakeConnection connection;
  EXPECT_NO_THROW(hook->TraceConnect(connection, true));
}

TEST(MonitorHook, EachOperationsRecord) {
  TraceRecorder recorder;
  TMySQLMonitorHook& hook = *MonitorHook();
  FakeDataSet table;
  FakeDataSet query;
  query.statement = "SELECT *\tFROM t";
  query.row = 7;
  query.connection.error = "Table 't' doesn't exist";
  FakeConnection connection;
  connection.error = "Lost connection";

  // The expected rows show that Prepare takes the statement text, or the table name when it is
  // empty. Fetch writes "name: Row # n\r\n", using "Query" in place of the table name once a
  // statement is set.
  hook.TracePrepare(table);
  hook.TracePrepare(query);
  hook.TraceDataSetExecute(query, false);
  hook.TraceStatementExecute(connection, "DELETE FROM t", true);
  hook.TraceFetch(table);
  hook.TraceFetch(query);
  hook.TraceConnect(connection, false);
  hook.TraceDisconnect(connection);
  hook.TraceStartTransaction(connection, true);
  hook.TraceCommit(connection, true);
  hook.TraceRollback(connection, false);

  // Execute, Connect and transaction traces carry the connection's error text even when they
  // succeed, while Prepare, Fetch and Disconnect carry none.
  const struct {
    TTraceCategory category;
    const char* event;
    const char* statement;
    int succeeded;
    const char* error;
  } expected[] = {
      {TTraceCategory::Prepare, "Prepare", "cadempresa", 1, ""},
      {TTraceCategory::Prepare, "Prepare", "SELECT *\tFROM t", 1, ""},
      {TTraceCategory::Execute, "Execute", "SELECT *\tFROM t", 0, "Table 't' doesn't exist"},
      {TTraceCategory::Execute, "Execute", "DELETE FROM t", 1, "Lost connection"},
      {TTraceCategory::Fetch, "Fetch", "cadempresa: Row # -1\r\n", 1, ""},
      {TTraceCategory::Fetch, "Fetch", "Query: Row # 7\r\n", 1, ""},
      {TTraceCategory::Connect, "Connect", "", 0, "Lost connection"},
      {TTraceCategory::Connect, "Disconnect", "", 1, ""},
      {TTraceCategory::Transaction, "Start transaction", "", 1, "Lost connection"},
      {TTraceCategory::Transaction, "Commit (Hard commit)", "", 1, "Lost connection"},
      {TTraceCategory::Transaction, "Rollback", "", 0, "Lost connection"},
  };
  const auto traces = recorder.Traces();
  ASSERT_EQ(traces.size(), std::size(expected));
  for (std::size_t i = 0; i < traces.size(); ++i) {
    EXPECT_EQ(traces[i].Category, expected[i].category) << i;
    EXPECT_EQ(traces[i].EventText, expected[i].event) << i;
    EXPECT_EQ(traces[i].StatementText, expected[i].statement) << i;
    EXPECT_EQ(traces[i].Succeeded, expected[i].succeeded) << i;
    EXPECT_EQ(traces[i].ErrorText, expected[i].error) << i;
    EXPECT_EQ(traces[i].DatabaseText, "loja") << i;
    EXPECT_GT(traces[i].Moment, 40000.0) << i;  // a date of this century
  }
}

TEST(MonitorHook, SendsOnlyWhatAttachedMonitorsWant) {
  TraceRecorder recorder;
  TMySQLMonitorHook& hook = *MonitorHook();
  FakeConnection connection;

  // With wantsAll false the publisher accepts only Execute, so the Connect and Commit traces are
  // dropped.
  recorder.wantsAll = false;  // execute only
  hook.TraceConnect(connection, true);
  hook.TraceCommit(connection, true);
  hook.TraceStatementExecute(connection, "SELECT 1", true);
  ASSERT_EQ(recorder.Traces().size(), 1u);
  EXPECT_EQ(recorder.Traces()[0].EventText, "Execute");

  recorder.Clear();
  // Zero monitors stops publishing even for a wanted category.
  recorder.monitors = 0;
  hook.TraceStatementExecute(connection, "SELECT 1", true);
  EXPECT_TRUE(recorder.Traces().empty());

  recorder.monitors = 1;
  hook.SetEnabled(false);
  hook.TraceStatementExecute(connection, "SELECT 1", true);
  // Re-enabled before the assertion, so a failure cannot leave the process-wide hook disabled for
  // the tests that follow.
  hook.SetEnabled(true);
  EXPECT_TRUE(recorder.Traces().empty());
}

TEST(MonitorHook, EngineConnectionReportsItsEvents) {
  REQUIRE_TEST_SERVER(srv);
  TraceRecorder recorder;
  {
    // The scope closes the connection, so its Disconnect trace comes before the refused connect.
    auto connection = Connected(*srv);
    std::int64_t rows = 0;
    connection->ExecuteDirect("DO 1", rows);
    EXPECT_THROW(connection->ExecuteDirect("SELECT * FROM ec_conn_missing", rows), EmySQLException);
    // Going by the expected rows, EndTransaction(false) commits and EndTransaction(true) rolls
    // back.
    connection->BeginTransaction(tiReadCommitted);
    connection->EndTransaction(false);
    connection->BeginTransaction(tiReadCommitted);
    connection->EndTransaction(true);
  }
  TStringList params = engconn::ParamsFor(*srv);
  params.SetValue("PWD", "wrong");
  // The wrong password yields a Connect trace with Succeeded 0 and error text, and the database
  // name from the parameters is still reported.
  TNativeConnect refused(0);
  refused.LoadParams(params);
  EXPECT_THROW(refused.Connect(), EmySQLException);

  const struct {
    const char* event;
    const char* statement;
    int succeeded;
    bool withError;
  } expected[] = {
      {"Connect", "", 1, false},
      {"Execute", "DO 1", 1, false},
      {"Execute", "SELECT * FROM ec_conn_missing", 0, true},
      {"Start transaction", "", 1, false},
      {"Commit (Hard commit)", "", 1, false},
      {"Start transaction", "", 1, false},
      {"Rollback", "", 1, false},
      {"Disconnect", "", 1, false},
      {"Connect", "", 0, true},
  };
  const auto traces = recorder.Traces();
  ASSERT_EQ(traces.size(), std::size(expected));
  for (std::size_t i = 0; i < traces.size(); ++i) {
    EXPECT_EQ(traces[i].EventText, expected[i].event) << i;
    EXPECT_EQ(traces[i].StatementText, expected[i].statement) << i;
    EXPECT_EQ(traces[i].Succeeded, expected[i].succeeded) << i;
    // Streams the actual error text, so a failure shows what was recorded.
    EXPECT_EQ(traces[i].ErrorText.empty(), !expected[i].withError) << i << " " << traces[i].ErrorText;
    EXPECT_EQ(traces[i].DatabaseText, srv->database) << i;
  }
}

}  // namespace
