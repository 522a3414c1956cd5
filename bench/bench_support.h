// Small helpers every benchmark program uses: settings from the environment,
// running one measurement in a forked process of its own, and summaries.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

inline std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// Reads the connection settings from TEST_MYSQL_* and from the options -h, -P,
// -u, -p and -D; every other "option value" pair goes to `other`, which answers
// false for an option it does not know. False (after a message) on bad usage.
template <typename Settings, typename Other>
bool ReadBenchOptions(int argc, char** argv, Settings& s, Other other) {
  s.host = Env("TEST_MYSQL_HOST", s.host);
  s.port = std::atoi(Env("TEST_MYSQL_PORT", std::to_string(s.port)).c_str());
  s.user = Env("TEST_MYSQL_USER", s.user);
  s.password = Env("TEST_MYSQL_PASSWORD", s.password);
  s.database = Env("TEST_MYSQL_DB", s.database);
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", option.c_str());
      return false;
    }
    const std::string value = argv[i + 1];
    if (option == "-h")
      s.host = value;
    else if (option == "-P")
      s.port = std::atoi(value.c_str());
    else if (option == "-u")
      s.user = value;
    else if (option == "-p")
      s.password = value;
    else if (option == "-D")
      s.database = value;
    else if (!other(option, value)) {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return false;
    }
  }
  return true;
}

// Settings of a benchmark whose only options of its own are --rows and --repeat.
struct TRowsBenchSettings {
  std::string host = "127.0.0.1";
  int port = 3306;
  std::string user = "root", password, database = "test";
  int rows = 100000;
  int repeat = 5;
};

// ReadBenchOptions for a benchmark whose only options of its own are --rows and --repeat,
// held in the settings' `rows` and `repeat`; the values are taken as given.
template <typename Settings>
bool ReadRowsRepeatOptions(int argc, char** argv, Settings& s) {
  return ReadBenchOptions(argc, argv, s, [&s](const std::string& option, const std::string& value) {
    if (option == "--rows")
      s.rows = std::atoi(value.c_str());
    else if (option == "--repeat")
      s.repeat = std::atoi(value.c_str());
    else
      return false;
    return true;
  });
}

// Runs `run` in a child process and hands its result back through a pipe, so
// that process-wide state (peak memory, the monitor hook) starts afresh each
// time. A child that fails yields a default-constructed result.
template <typename Run>
auto InChild(Run run) -> decltype(run()) {
  using Result = decltype(run());
  static_assert(std::is_trivially_copyable_v<Result>, "the result crosses a pipe");
  Result m{};
  int fds[2];
  if (pipe(fds) != 0) return m;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Result result = run();
    const ssize_t written = write(fds[1], &result, sizeof result);
    _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
  }
  close(fds[1]);
  std::size_t got = 0;
  while (got < sizeof m) {
    const ssize_t n = read(fds[0], reinterpret_cast<char*>(&m) + got, sizeof m - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  if (got != sizeof m) m = Result{};
  return m;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
