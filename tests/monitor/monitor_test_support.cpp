/*
 * Shared support for the monitor tests. A static initializer sets the object prefix before any
 * test runs: the parent's, passed in MONITOR_TEST_PREFIX, or a new one made from the pid. It also
 * registers an environment that unlinks the objects only in the process that chose the prefix.
 * Collector reads records on its own thread into a locked list that Until and Received search.
 * ChildProcess forks and execs with stdout captured through a pipe, and SelfChild reruns this
 * binary with a test filter and the same prefix, so parent and children share one set of objects.
 */
#include "monitor_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "mysql/monitor/monitor_names.h"

namespace montest {

namespace {

// Objects made by this run go away with it; a child leaves them to its parent.
class PrivateMonitorObjects : public testing::Environment {
 public:
  explicit PrivateMonitorObjects(bool owner) : owner_(owner) {}
  void TearDown() override {
    // Only the process that made the prefix removes the objects; a child doing so would take them
    // from its parent while the parent still uses them.
    if (owner_) TSharedMonitorMemory::Unlink(TMonitorObjectNames(TestPrefix()));
  }

 private:
  bool owner_;
};

std::string ChoosePrefix() {
  if (const char* inherited = std::getenv("MONITOR_TEST_PREFIX")) return inherited;
  return "cf-test-monitor." + std::to_string(getpid()) + ".";
}

// Before any test runs, so the hook (made on first use) opens this run's objects.
const bool kPrefixChosen = [] {
  const bool owner = std::getenv("MONITOR_TEST_PREFIX") == nullptr;
  SetMonitorObjectPrefix(ChoosePrefix());
  testing::AddGlobalTestEnvironment(new PrivateMonitorObjects(owner));
  return true;
}();

}  // namespace

std::string TestPrefix() { return MonitorObjectPrefix(); }

TSharedMemoryPublisher& Publisher() {
  // Throws when the hook's publisher is of another type, so callers never get a null reference.
  auto* publisher = dynamic_cast<TSharedMemoryPublisher*>(MonitorHook()->Publisher());
  if (!publisher) throw std::runtime_error("the hook has no shared-memory publisher");
  return *publisher;
}

void JoinWriterThreads() { MonitorHook()->AttachPublisher(std::make_unique<TSharedMemoryPublisher>()); }

void SendMarker(const std::string& marker) {
  FakeConnection connection;
  MonitorHook()->TraceStatementExecute(connection, marker, true);
}

// The reader waits at most 100 ms per call, so the thread notices stop_ within about that long.
Collector::Collector(TTraceCategorySet wanted)
    : reader_(wanted), thread_([this] {
        while (!stop_) {
          auto record = reader_.Next(std::chrono::milliseconds(100));
          if (!record) continue;
          std::lock_guard guard(lock_);
          records_.push_back(std::move(*record));
        }
      }) {}

Collector::~Collector() {
  stop_ = true;
  // stop_ must be set before the join, or the thread would never leave its loop.
  thread_.join();
}

// With a marker, waits until the marker arrives and returns the records before it, leaving the
// marker out. With an empty marker, waits for count records and returns every record held, which
// may be more than count. A timeout is not reported; whatever has arrived is returned.
std::vector<TMySQLTraceObject> Collector::Until(const std::string& marker, std::size_t count,
                                                std::chrono::seconds limit) {
  Eventually(
      [&] {
        std::lock_guard guard(lock_);
        if (!marker.empty()) {
          for (const auto& record : records_) {
            if (record.StatementText == marker) return true;
          }
          return false;
        }
        return records_.size() >= count;
      },
      limit);
  std::lock_guard guard(lock_);
  std::vector<TMySQLTraceObject> seen;
  for (const auto& record : records_) {
    if (!marker.empty() && record.StatementText == marker) break;
    seen.push_back(record);
  }
  return seen;
}

bool Collector::Received(const std::string& statement) {
  std::lock_guard guard(lock_);
  for (const auto& record : records_) {
    if (record.StatementText == statement) return true;
  }
  return false;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment) {
  int out[2];
  // If the pipe cannot be made, no child is forked.
  if (pipe2(out, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The child's stdout goes into the pipe. Both pipe ends close at exec because of O_CLOEXEC,
    // but the dup2 copy on fd 1 stays open.
    dup2(out[1], 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit skips the forked copy's destructors and exit handlers.
    _exit(127);
  }
  // The parent closes its write end so read returns 0 once the child's copies are closed.
  close(out[1]);
  out_ = out[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Finish(std::chrono::seconds(5));
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

// Reads output until end of file or until the limit, then sends SIGKILL and still waits for the
// child. It returns the exit code, or -1 if the child ended by a signal or was already finished.
int ChildProcess::Finish(std::chrono::seconds limit) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (out_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid_, SIGKILL);
      break;
    }
    pollfd fd{out_, POLLIN, 0};
    // A timeout or an interrupted poll retries, and the time left is worked out again on the next
    // pass.
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) break;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  if (out_ >= 0) close(out_);
  out_ = -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (output_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // Returns false at end of output or at the limit, but leaves the child running.
    if (out_ < 0 || left.count() <= 0) return false;
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// The environment is taken by value, so adding the prefix leaves the caller's map unchanged.
std::unique_ptr<ChildProcess> SelfChild(const std::string& filter, std::map<std::string, std::string> environment) {
  environment["MONITOR_TEST_PREFIX"] = TestPrefix();
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{SelfPath(), "--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"},
      environment);
}

std::string SelfPath() {
  char self[PATH_MAX] = {};
  // readlink does not add a terminator; the zeroed buffer and size minus one keep the string
  // bounded. On failure the path is empty.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
}

std::string ToolPath(const std::string& name) {
  // Goes two directories up from this binary, then into tools. For example, /x/build/tests/t gives
  // /x/build/tools/sqlmonitor.
  return (std::filesystem::path(SelfPath()).parent_path().parent_path() / "tools" / name).string();
}

}  // namespace montest
