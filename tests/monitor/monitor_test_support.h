// Helpers of the monitor tests: the private names this test run uses, fake engine
// objects, a reader that collects records on a thread of its own, and child processes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mysql/monitor/monitor_hook.h"
#include "mysql/monitor/monitor_reader.h"
#include "mysql/monitor/shared_memory_publisher.h"

namespace montest {

// Prefix of this run's shared objects, set for the whole process before the hook exists.
// A child started by these tests inherits its parent's through the environment.
std::string TestPrefix();

struct FakeConnection : TMonitoredConnection {
  std::string MonitorDatabaseName() const override { return database; }
  std::string MonitorErrorText() const override { return error; }
  std::string database = "mon_db";
  std::string error;
};

struct FakeDataSet : TMonitoredDataSet {
  const TMonitoredConnection& MonitorConnection() const override { return connection; }
  std::string MonitorStatementText() const override { return statement; }
  std::string MonitorTableName() const override { return table; }
  std::int64_t MonitorRowNumber() const override { return row; }
  FakeConnection connection;
  std::string statement;
  std::string table = "mon_table";
  std::int64_t row = -1;
};

// The hook's shared-memory channel.
TSharedMemoryPublisher& Publisher();

// Gives the hook a fresh shared-memory channel, so no writer thread of this process (not
// even one that has ended and waits to be joined) is copied into a child forked next:
// ThreadSanitizer reports a child's copy of an unjoined thread as a leak.
void JoinWriterThreads();

// This program runs under ThreadSanitizer, which cannot follow a child that is forked
// from a program with threads and starts threads of its own.
constexpr bool kUnderThreadSanitizer =
#if defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// Sends an execute trace whose statement is `marker`, to tell the end of a test's traces.
void SendMarker(const std::string& marker);

// A reader attached at construction that reads on its own thread until it has seen a
// record whose statement is the marker (or `count` records with the marker "").
class Collector {
 public:
  explicit Collector(TTraceCategorySet wanted = TTraceCategorySet::All());
  ~Collector();
  // Waits (generously) for the marker or the count; the records seen up to then.
  std::vector<TMySQLTraceObject> Until(const std::string& marker, std::size_t count = 0,
                                       std::chrono::seconds limit = std::chrono::seconds(20));
  // A record with this statement has arrived.
  bool Received(const std::string& statement);

 private:
  TMonitorReader reader_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<TMySQLTraceObject> records_;
  std::thread thread_;
};

// Waits until the predicate holds or the limit passes; its last answer.
template <typename Predicate>
bool Eventually(Predicate predicate, std::chrono::seconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A program run with its standard output collected.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment = {});
  ~ChildProcess();
  // Reads its output until it ends or the limit passes (then kills it); its exit status.
  int Finish(std::chrono::seconds limit = std::chrono::seconds(30));
  // Reads its output until it contains `text`; false when it ended or the limit passed first.
  bool WaitForOutput(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20));
  void Signal(int signal);
  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

// This test program run again as a child, with only the tests `filter` names (disabled
// ones included), on this run's shared objects, with `environment` added.
std::unique_ptr<ChildProcess> SelfChild(const std::string& filter,
                                        std::map<std::string, std::string> environment = {});

// <build>/tests/test_monitor -> <build>/tools/<name>
std::string ToolPath(const std::string& name);
std::string SelfPath();

}  // namespace montest
