// What the SQL monitor hook costs database work: N small queries through the engine
// connection without the hook, with the hook but no monitor attached, and (for scale)
// with a monitor reading every trace.
//
//   monitor_hook_bench [--queries N] [--repeat R] [-h host] [-P port] [-u user] [-p password] [-D database]
//
// Server coordinates default to the TEST_MYSQL_* variables of scripts/test-server.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "mysql/engine/native_connect.h"
#include "mysql/monitor/monitor_hook.h"
#include "mysql/monitor/monitor_names.h"
#include "mysql/monitor/monitor_reader.h"
#include "mysql/monitor/shared_monitor_memory.h"
#include "platform/string_list.h"

namespace {

struct TSettings {
  std::string host = "127.0.0.1", user = "root", password, database = "test";
  int port = 3306;
  long queries = 10000;
  int repeat = 7;
};

enum class TMode { NoHook, HookNoMonitor, HookWithMonitor };
const char* const kModeNames[] = {"no hook", "hook, no monitor", "hook, monitor reading"};

struct TMeasurement {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0;  // user + system time of this process over the same stretch
  long received = 0;  // traces the monitor read
  char error[200] = {};
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TMeasurement Run(const TSettings& s, TMode mode) {
  TMeasurement m;
  if (mode == TMode::NoHook) ShutdownMonitorHook();  // the engine then skips every trace call
  std::unique_ptr<TMonitorReader> reader;
  std::atomic<bool> stop{false};
  std::atomic<long> received{0};
  std::thread readerThread;
  if (mode == TMode::HookWithMonitor) {
    reader = std::make_unique<TMonitorReader>();
    readerThread = std::thread([&] {
      while (!stop) {
        if (reader->Next(std::chrono::milliseconds(50))) ++received;
      }
    });
  }
  try {
    TNativeConnect connection(0);
    TStringList params;
    params.Add("Host=" + s.host);
    params.Add("Port=" + std::to_string(s.port));
    params.Add("UID=" + s.user);
    params.Add("PWD=" + s.password);
    params.Add("DatabaseName=" + s.database);
    connection.LoadParams(params);
    connection.Connect();
    std::int64_t rows = 0;
    const double cpuStart = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < s.queries; ++i) connection.ExecuteDirect("SELECT 1", rows);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    m.ok = true;
  } catch (const std::exception& e) {
    std::snprintf(m.error, sizeof m.error, "%s", e.what());
  }
  if (readerThread.joinable()) {
    // Let the writer catch up with what was queued, then leave.
    for (int i = 0; i < 100 && received < s.queries; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    readerThread.join();
    reader.reset();
  }
  m.received = received;
  return m;
}

// Nanoseconds per trace call that finds no monitor attached.
double HookCallNanos() {
  struct TNoConnection : TMonitoredConnection {
    std::string MonitorDatabaseName() const override { return "bench"; }
    std::string MonitorErrorText() const override { return {}; }
  } connection;
  constexpr long kCalls = 10'000'000;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < kCalls; ++i) {
    if (TMySQLMonitorHook* hook = MonitorHook()) hook->TraceStatementExecute(connection, "SELECT 1", true);
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kCalls;
}

}  // namespace

int main(int argc, char** argv) {
  TSettings s;
  const bool understood = ReadBenchOptions(argc, argv, s, [&s](const std::string& option, const std::string& value) {
    if (option == "--queries")
      s.queries = std::max(1L, std::atol(value.c_str()));
    else if (option == "--repeat")
      s.repeat = std::max(1, std::atoi(value.c_str()));
    else
      return false;
    return true;
  });
  if (!understood) return 2;
  // Objects of our own, so a viewer watching the real ones does not change the figures.
  const TMonitorObjectNames names("monitor-hook-bench." + std::to_string(getpid()) + ".");
  SetMonitorObjectPrefix(names.Prefix());

  const TMode modes[] = {TMode::NoHook, TMode::HookNoMonitor, TMode::HookWithMonitor};
  std::vector<double> times[3], cpuTimes[3];
  long received = 0;
  InChild([&] { return Run(s, TMode::HookNoMonitor); });  // warm-up, dropped
  for (int round = 0; round < s.repeat; ++round) {
    for (int k = 0; k < 3; ++k) {
      const TMode mode = modes[(k + round) % 3];  // alternate which goes first
      // A fresh process each run: the hook is process-wide and its shutdown final.
      const TMeasurement m = InChild([&] { return Run(s, mode); });
      if (!m.ok) {
        std::fprintf(stderr, "%s: %s\n", kModeNames[static_cast<int>(mode)], m.error);
        TSharedMonitorMemory::Unlink(names);
        return 1;
      }
      times[static_cast<int>(mode)].push_back(m.seconds);
      cpuTimes[static_cast<int>(mode)].push_back(m.cpuSeconds);
      if (mode == TMode::HookWithMonitor) received = m.received;
    }
  }

  std::printf("%ld queries (SELECT 1 through TNativeConnect::ExecuteDirect), %d runs each: median and best\n\n",
              s.queries, s.repeat);
  std::printf("%-24s %10s %10s %12s %10s %10s\n", "", "wall ms", "best", "us/query", "cpu ms", "best");
  auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  for (int k = 0; k < 3; ++k) {
    const double median = Median(times[k]);
    std::printf("%-24s %10.1f %10.1f %12.2f %10.1f %10.1f\n", kModeNames[k], median * 1e3, best(times[k]) * 1e3,
                median * 1e6 / s.queries, Median(cpuTimes[k]) * 1e3, best(cpuTimes[k]) * 1e3);
  }
  std::printf("\nhook, no monitor / no hook: wall median %.3f (best %.3f), cpu median %.3f (best %.3f)\n",
              Median(times[1]) / Median(times[0]), best(times[1]) / best(times[0]),
              Median(cpuTimes[1]) / Median(cpuTimes[0]), best(cpuTimes[1]) / best(cpuTimes[0]));
  std::printf("monitor reading: %ld traces received in the last run (the queries, the connect and the disconnect)\n",
              received);

  const double nanos = HookCallNanos();
  std::printf("a trace call finding no monitor: %.1f ns\n", nanos);
  ShutdownMonitorHook();
  TSharedMonitorMemory::Unlink(names);
  return 0;
}
