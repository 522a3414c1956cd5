// Monitoring across processes: the sqlmonitor viewer watching this program, and two
// short-lived writer programs sharing one reader.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "monitor_test_support.h"
#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/monitor/app_title.h"
#include "platform/string_list.h"
#include "connection_params.h"
#include "test_server.h"

namespace {

using namespace std::chrono_literals;
using montest::ChildProcess;
using montest::FakeConnection;

// Splits output into lines and each line at every tab. Since substr with npos takes the rest of
// the line, the last field runs to the end of the line. For example, "a\t\tb" gives "a", "", "b",
// and a line without a tab gives one field.
std::vector<std::vector<std::string>> Fields(const std::string& output) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    lines.push_back(fields);
  }
  return lines;
}

// Polls the hook's monitor count until it equals count; it gives false after 15 seconds.
bool WaitForMonitors(int count) {
  return montest::Eventually([&] { return MonitorHook()->MonitorCount() == count; }, 15s);
}

TEST(MonitorViewer, PrintsTheEventsOfAnotherProgram) {
  REQUIRE_TEST_SERVER(srv);
  // With "--count 3" the viewer ends by itself after three events, which the test counts on when
  // it waits for Finish and expects three lines.
  ChildProcess viewer({montest::ToolPath("sqlmonitor"), "--prefix", montest::TestPrefix(), "--execute",
                       "--transaction", "--count", "3", "--seconds", "60"});
  ASSERT_TRUE(WaitForMonitors(1));
  {
    TNativeConnect connection(0);
    connection.LoadParams(testsupport::ConnectionParams(*srv));
    connection.Connect();  // not wanted by this viewer
    std::int64_t rows = 0;
    // The tab in the statement must come out encoded as "#$09", so the viewer's own tab-separated
    // line still splits into seven fields.
    connection.ExecuteDirect("SELECT\t'mon_x'", rows);
    EXPECT_THROW(connection.ExecuteDirect("SELECT * FROM mon_nowhere", rows), EmySQLException);
    connection.BeginTransaction(0);
  }
  ASSERT_EQ(viewer.Finish(), 0);
  const auto lines = Fields(viewer.Output());
  ASSERT_EQ(lines.size(), 3u) << viewer.Output();
  for (const auto& fields : lines) {
    ASSERT_EQ(fields.size(), 7u);
    // The first field must be a 23-character timestamp with milliseconds.
    EXPECT_EQ(fields[0].size(), 23u) << fields[0];  // 2024-03-09 14:05:06.078
    EXPECT_EQ(fields[1], "test_monitor");
    EXPECT_EQ(fields[2], srv->database);
  }
  EXPECT_EQ(lines[0][3], "Execute");
  EXPECT_EQ(lines[0][4], "ok");
  EXPECT_EQ(lines[0][5], "SELECT#$09'mon_x'");
  EXPECT_EQ(lines[0][6], "");
  EXPECT_EQ(lines[1][4], "failed");
  EXPECT_NE(lines[1][6].find("mon_nowhere"), std::string::npos);
  EXPECT_EQ(lines[2][3], "Start transaction");
  // Leaving lowers the count and its switches again.
  EXPECT_TRUE(WaitForMonitors(0));
  EXPECT_EQ(montest::Publisher().Memory().Switch(TTraceCategory::Execute).load(), 0);
}

// A viewer started without category options raises the Fetch switch. After SIGINT it must exit
// with 0, with its monitor count and switch lowered.
TEST(MonitorViewer, LeavesCleanlyOnCtrlC) {
  ChildProcess viewer({montest::ToolPath("sqlmonitor"), "--prefix", montest::TestPrefix()});
  ASSERT_TRUE(WaitForMonitors(1));
  EXPECT_EQ(montest::Publisher().Memory().Switch(TTraceCategory::Fetch).load(), 1);
  viewer.Signal(SIGINT);
  EXPECT_EQ(viewer.Finish(10s), 0);
  EXPECT_EQ(MonitorHook()->MonitorCount(), 0);
  EXPECT_EQ(montest::Publisher().Memory().Switch(TTraceCategory::Fetch).load(), 0);
}

TEST(MonitorViewer, RejectsBadOptions) {
  // Each bad option list must make sqlmonitor exit with code 2 and leave no monitor counted.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--count", "0"}, {"--count", "x"}, {"--seconds"}, {"--bogus"}, {"--prefix", "a/b"}}) {
    std::vector<std::string> argv{montest::ToolPath("sqlmonitor")};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess viewer(argv);
    EXPECT_EQ(viewer.Finish(10s), 2) << args[0];
  }
  EXPECT_EQ(MonitorHook()->MonitorCount(), 0);
}

// Run by the next test as a separate program: sends five traces and ends at once.
TEST(MonitorWriterChild, DISABLED_SendsTracesAndEnds) {
  const char* tag = std::getenv("MONITOR_CHILD_TAG");
  ASSERT_NE(tag, nullptr);
  SetApplicationTitle(std::string("writer-") + tag);
  FakeConnection connection;
  for (int i = 0; i < 5; ++i) {
    MonitorHook()->TraceStatementExecute(connection, std::string(tag) + " " + std::to_string(i), true);
  }
}

// Both children start before either is waited on, so their traces may interleave.
// MONITOR_TEST_PREFIX hands them this run's object names, so they write to the objects this
// collector reads.
TEST(MonitorViewer, TwoShortLivedWriterProgramsShareOneReader) {
  montest::Collector collector;
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (const char* tag : {"A", "B"}) {
    writers.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{montest::SelfPath(), "--gtest_filter=MonitorWriterChild.*",
                                 "--gtest_also_run_disabled_tests"},
        std::map<std::string, std::string>{{"MONITOR_TEST_PREFIX", montest::TestPrefix()},
                                           {"MONITOR_CHILD_TAG", tag}}));
  }
  for (auto& writer : writers) EXPECT_EQ(writer->Finish(), 0) << writer->Output();

  // Both programs ended right after their last trace; everything queued still came.
  const auto records = collector.Until("", 10, 10s);
  std::map<std::string, std::vector<std::string>> byTitle;
  for (const auto& record : records) byTitle[record.AppTitle].push_back(record.StatementText);
  ASSERT_EQ(byTitle.size(), 2u);
  EXPECT_EQ(byTitle["writer-A"], (std::vector<std::string>{"A 0", "A 1", "A 2", "A 3", "A 4"}));
  EXPECT_EQ(byTitle["writer-B"], (std::vector<std::string>{"B 0", "B 1", "B 2", "B 3", "B 4"}));
}

// Forks while this process's writer thread runs. The forked child has only the forking thread, so
// its traces must go through a hook of its own.
TEST(MonitorViewer, ForkedChildTracesThroughAHookOfItsOwn) {
  if (montest::kUnderThreadSanitizer) GTEST_SKIP() << "the forked child starts a writer thread";
  montest::Collector collector;
  montest::SendMarker("mon-before-fork");
  collector.Until("mon-before-fork");
  ASSERT_TRUE(montest::Publisher().WriterRunning());
  const pid_t pid = fork();
  if (pid == 0) {
    SetApplicationTitle("forked");
    montest::SendMarker("mon-from-child");
    std::exit(0);  // a normal exit: the child's hook delivers and shuts down
  }
  int status = 0;
  // Polls with WNOHANG so a child that hangs fails the test after 15 seconds instead of blocking
  // it.
  ASSERT_TRUE(montest::Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 15s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  montest::SendMarker("mon-after-fork");
  const auto records = collector.Until("mon-after-fork");
  ASSERT_FALSE(records.empty());
  // Until returns the records before "mon-after-fork", so back() is the record just ahead of that
  // marker.
  EXPECT_EQ(records.back().StatementText, "mon-from-child");
  EXPECT_EQ(records.back().AppTitle, "forked");
}

}  // namespace
