// The hook publishing through shared memory to readers in this process: nothing
// without a reader, every event with its fields, category switches, text rules, and
// readers that stop answering.
#include <gtest/gtest.h>

#include <filesystem>

#include "monitor_test_support.h"
#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/monitor/app_title.h"
#include "platform/date_time.h"
#include "platform/string_list.h"
#include "connection_params.h"
#include "test_server.h"

namespace {

using namespace std::chrono_literals;
using montest::Collector;
using montest::FakeConnection;
using montest::FakeDataSet;

// Every trace below goes through the hook while no reader is attached, so a monitor count of 0
// must keep all of them off the queue. The queued total is shared by the whole process, so the
// test compares it before and after instead of expecting a fixed number.
TEST(MonitorWriter, WithoutReaderNothingIsQueuedAndNoWriterRuns) {
  REQUIRE_TEST_SERVER(srv);
  TSharedMemoryPublisher& publisher = montest::Publisher();
  // A writer thread left by earlier work may still be winding down; the final WriterRunning check
  // must not see it.
  ASSERT_TRUE(montest::Eventually([&] { return !publisher.WriterRunning(); }));
  const std::uint64_t queued = publisher.TracesQueued();
  EXPECT_EQ(MonitorHook()->MonitorCount(), 0);
  // The hook made the shared objects when it was created.
  EXPECT_TRUE(std::filesystem::exists("/dev/shm/" + montest::TestPrefix() + "SharedMem01"));
  EXPECT_TRUE(std::filesystem::exists("/dev/shm/" + montest::TestPrefix() + "ReadFinishedEvent"));

  {
    // A real connection sends connect, execute, transaction and disconnect traces through the
    // hook, with no fake objects involved.
    TNativeConnect connection(0);
    connection.LoadParams(testsupport::ConnectionParams(*srv));
    connection.Connect();
    std::int64_t rows = 0;
    connection.ExecuteDirect("DO 1", rows);
    connection.BeginTransaction(0);
    connection.EndTransaction(false);
  }
  FakeDataSet dataSet;
  MonitorHook()->TracePrepare(dataSet);
  MonitorHook()->TraceFetch(dataSet);
  // An unchanged total shows that neither the engine's traces nor the fake prepare and fetch were
  // queued.
  EXPECT_EQ(publisher.TracesQueued(), queued);
  EXPECT_FALSE(publisher.WriterRunning());
}

// The collector attaches before any database work, so every record below reaches it, in the order
// the hook sent them. `before` is the lower bound for each record's Moment.
TEST(MonitorWriter, ReaderReceivesEveryEventWithItsFields) {
  REQUIRE_TEST_SERVER(srv);
  Collector collector;
  const TDateTime before = Now();
  {
    TNativeConnect connection(0);
    connection.LoadParams(testsupport::ConnectionParams(*srv));
    connection.Connect();
    std::int64_t rows = 0;
    connection.ExecuteDirect("DO 1", rows);
    // A failing statement is still traced. The expected table marks it with Succeeded 0 and a
    // non-empty error text.
    EXPECT_THROW(connection.ExecuteDirect("SELECT * FROM mon_missing", rows), EmySQLException);
    connection.BeginTransaction(0);
    connection.EndTransaction(false);
    // EndTransaction(false) must arrive as "Commit (Hard commit)" and EndTransaction(true) as
    // "Rollback", as the expected table lists them.
    connection.BeginTransaction(0);
    connection.EndTransaction(true);
  }
  // `table` keeps an empty statement and row -1, so its fetch text is built from the table name
  // ("mon_table: Row # -1"). `query` has a statement, so its fetch reads "Query: Row # 3".
  FakeDataSet table;
  FakeDataSet query;
  query.statement = "SELECT * FROM mon_t";
  query.row = 3;
  // The error text set on the fake connection becomes the error of the failed dataset execute,
  // record 9. The fake records carry "mon_db", not the server's database.
  query.connection.error = "Lost connection";
  MonitorHook()->TracePrepare(query);
  MonitorHook()->TraceDataSetExecute(query, false);
  MonitorHook()->TraceFetch(query);
  MonitorHook()->TraceFetch(table);
  // The marker ends the sequence. Until returns only the records before it, which is why exactly
  // twelve are expected.
  montest::SendMarker("mon-marker-fields");

  const struct {
    TTraceCategory category;
    std::string event, statement, database;
    int succeeded;
    bool withError;
  } expected[] = {
      {TTraceCategory::Connect, "Connect", "", srv->database, 1, false},
      {TTraceCategory::Execute, "Execute", "DO 1", srv->database, 1, false},
      {TTraceCategory::Execute, "Execute", "SELECT * FROM mon_missing", srv->database, 0, true},
      {TTraceCategory::Transaction, "Start transaction", "", srv->database, 1, false},
      {TTraceCategory::Transaction, "Commit (Hard commit)", "", srv->database, 1, false},
      {TTraceCategory::Transaction, "Start transaction", "", srv->database, 1, false},
      {TTraceCategory::Transaction, "Rollback", "", srv->database, 1, false},
      {TTraceCategory::Connect, "Disconnect", "", srv->database, 1, false},
      {TTraceCategory::Prepare, "Prepare", "SELECT * FROM mon_t", "mon_db", 1, false},
      {TTraceCategory::Execute, "Execute", "SELECT * FROM mon_t", "mon_db", 0, true},
      {TTraceCategory::Fetch, "Fetch", "Query: Row # 3\r\n", "mon_db", 1, false},
      {TTraceCategory::Fetch, "Fetch", "mon_table: Row # -1\r\n", "mon_db", 1, false},
  };
  const auto records = collector.Until("mon-marker-fields");
  // A count mismatch stops the test here, so the loop below never indexes past either array.
  ASSERT_EQ(records.size(), std::size(expected));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TMySQLTraceObject& record = records[i];
    EXPECT_EQ(record.Category, expected[i].category) << i;
    EXPECT_EQ(record.EventText, expected[i].event) << i;
    EXPECT_EQ(record.StatementText, expected[i].statement) << i;
    EXPECT_EQ(record.DatabaseText, expected[i].database) << i;
    EXPECT_EQ(record.Succeeded, expected[i].succeeded) << i;
    EXPECT_EQ(record.ErrorText.empty(), !expected[i].withError) << i << ": " << record.ErrorText;
    EXPECT_EQ(record.AppTitle, "test_monitor") << i;
    // Moment is counted in days, so 1.0 / 86400 gives one second of slack on either side of the
    // test's run.
    EXPECT_GE(record.Moment, before - 1.0 / 86400) << i;
    EXPECT_LE(record.Moment, Now() + 1.0 / 86400) << i;
  }
  // Record 2 is the failed SELECT; the server's message names the missing table.
  EXPECT_NE(records[2].ErrorText.find("mon_missing"), std::string::npos) << records[2].ErrorText;
  EXPECT_EQ(records[9].ErrorText, "Lost connection");
}

// No server is needed here. A collector that wants only Execute turns on that category's switch
// and leaves Fetch off.
TEST(MonitorWriter, CategorySwitchesKeepUnwantedEventsFromBeingQueued) {
  TSharedMemoryPublisher& publisher = montest::Publisher();
  Collector executeOnly(TTraceCategorySet::None().Add(TTraceCategory::Execute));
  EXPECT_EQ(publisher.Memory().Switch(TTraceCategory::Execute).load(), 1);
  EXPECT_EQ(publisher.Memory().Switch(TTraceCategory::Fetch).load(), 0);

  const std::uint64_t queued = publisher.TracesQueued();
  FakeDataSet dataSet;
  dataSet.statement = "SELECT 1";
  // Traces of five categories are sent; only the dataset execute and the statement execute belong
  // to the wanted category.
  MonitorHook()->TraceConnect(dataSet.connection, true);
  MonitorHook()->TracePrepare(dataSet);
  MonitorHook()->TraceDataSetExecute(dataSet, true);
  MonitorHook()->TraceFetch(dataSet);
  MonitorHook()->TraceCommit(dataSet.connection, true);
  MonitorHook()->TraceStatementExecute(dataSet.connection, "DELETE FROM mon_t", true);
  montest::SendMarker("mon-marker-switches");

  const auto records = executeOnly.Until("mon-marker-switches");
  // The marker is not returned, so two records remain. The queued total below also counts the
  // marker's execute trace, which makes three.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].StatementText, "SELECT 1");
  EXPECT_EQ(records[1].StatementText, "DELETE FROM mon_t");
  // Only the three execute traces were queued at all.
  EXPECT_EQ(publisher.TracesQueued() - queued, 3u);
}

// The statement text arrives with its tab spelt out and its CR LF kept. The 4100-byte statement
// arrives as its last 96 bytes: pieces hold 2002 bytes, and 4100 - 2 × 2002 = 96.
TEST(MonitorWriter, TextsArriveEscapedAndCut) {
  Collector collector;
  FakeConnection connection;
  std::string long4100;
  for (int i = 0; i < 4100; ++i) long4100 += static_cast<char>('0' + i % 10);
  MonitorHook()->TraceStatementExecute(connection, "SELECT\t1\r\nFROM dual", true);
  MonitorHook()->TraceStatementExecute(connection, long4100, true);
  // The 3000-byte title must arrive cut to 1984 bytes. The title is emptied again before the
  // marker so later traces do not carry it.
  SetApplicationTitle(std::string(3000, 'T'));
  MonitorHook()->TraceStatementExecute(connection, "titled", true);
  SetApplicationTitle("");
  montest::SendMarker("mon-marker-texts");

  const auto records = collector.Until("mon-marker-texts");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].StatementText, "SELECT#$091\r\nFROM dual");
  EXPECT_EQ(records[1].StatementText, long4100.substr(4100 - 96));
  EXPECT_EQ(records[2].AppTitle, std::string(1984, 'T'));
  // The title stopped short of the fields after it.
  EXPECT_EQ(records[2].StatementText, "titled");
  // The collector is still attached, so the Execute switch it turned on still reads 1.
  EXPECT_EQ(montest::Publisher().Memory().Switch(TTraceCategory::Execute).load(), 1);
  EXPECT_EQ(records[1].AppTitle, "test_monitor");
}

// A reader blocked in Next has set the read event to say it is ready. Leaving must clear that
// event and drop both counts.
TEST(MonitorWriter, ReaderLeavingWhileReadyTakesItsReadinessBack) {
  TSharedMonitorMemory& memory = montest::Publisher().Memory();
  {
    TMonitorReader reader;
    // Next times out after 50 ms with no record, leaving this reader in its ready state.
    EXPECT_FALSE(reader.Next(50ms));  // ready, waiting for a record that does not come
    EXPECT_EQ(memory.ReaderCount().load(), 1);
    EXPECT_TRUE(memory.ReadEvent().IsSet());
  }
  EXPECT_EQ(memory.ReaderCount().load(), 0);
  EXPECT_EQ(memory.MonitorCount().load(), 0);
  // Otherwise the next record would start before the next reader is ready, and be lost.
  EXPECT_FALSE(memory.ReadEvent().IsSet());
}

// Raising the counts by hand makes the publisher believe a reader is attached that never reads.
// Fifty traces must still finish within a second.
TEST(MonitorWriter, SilentReaderIsDroppedWithoutHoldingUpDatabaseWork) {
  TSharedMonitorMemory& memory = montest::Publisher().Memory();
  // A reader that attached and then stopped answering.
  memory.MonitorCount().fetch_add(1);
  memory.Switch(TTraceCategory::Execute).fetch_add(1);

  FakeConnection connection;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) MonitorHook()->TraceStatementExecute(connection, "UPDATE mon_t SET a = 1", true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

  // The publisher itself must give up on the silent reader, bringing the count back to 0; the test
  // never lowers it.
  EXPECT_TRUE(montest::Eventually([&] { return memory.MonitorCount().load() == 0; }, 15s));
  EXPECT_TRUE(montest::Eventually([&] { return !montest::Publisher().WriterRunning(); }, 15s));
  // This undoes the switch raised above, so later tests see the switch counts they expect.
  memory.Switch(TTraceCategory::Execute).fetch_sub(1);
}

// Two readers are counted, but only the collector reads. After the silent one is dropped, the
// count falls from 2 to 1 and the collector still gets all three records.
TEST(MonitorWriter, SilentReaderBesideAnAnsweringOneCostsOnlyItsOwnCount) {
  TSharedMonitorMemory& memory = montest::Publisher().Memory();
  Collector answering;
  memory.MonitorCount().fetch_add(1);  // the silent one

  FakeConnection connection;
  for (int i = 0; i < 3; ++i) {
    MonitorHook()->TraceStatementExecute(connection, "mon-beside-" + std::to_string(i), true);
  }
  montest::SendMarker("mon-marker-beside");
  // This test allows 30 s instead of the default, to cover the wait before the silent reader is
  // dropped.
  const auto records = answering.Until("mon-marker-beside", 0, 30s);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].StatementText, "mon-beside-2");
  // The answering reader still counts, so it goes on getting records.
  EXPECT_EQ(memory.MonitorCount().load(), 1);
}

}  // namespace
