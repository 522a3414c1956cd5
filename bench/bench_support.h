// Small helpers every benchmark program uses: settings from the environment,
// running one measurement in a forked process of its own, and summaries.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

inline std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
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
