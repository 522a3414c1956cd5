// Runs a program as a user would from a shell, for the mysqlq tests: feeds its standard
// input, collects what it writes, and, given a deadline, kills it when it runs past it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mysqlqtest {

struct ProgramRun {
  std::string out, err;
  int status = -1;  // exit status; -1 when ended by a signal
  bool timedOut = false;
};

struct RunLimits {
  // Zero: no deadline; the run is abandoned after 30 s without output instead.
  std::chrono::milliseconds deadline{0};
  std::size_t keep = SIZE_MAX;  // bytes kept of each output
};

// Runs `argv` with `input` on its standard input and collects what it writes.
inline ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& input = "",
                             RunLimits limits = {}) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  ProgramRun run;
  std::size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  const bool hasDeadline = limits.deadline.count() > 0;
  const auto end = std::chrono::steady_clock::now() + limits.deadline;
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  int open = 2;
  while (open > 0 || fds[2].fd >= 0) {
    int wait = 30000;
    if (hasDeadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        run.timedOut = true;
        kill(pid, SIGKILL);
        break;
      }
      wait = static_cast<int>(left.count());
    }
    if (poll(fds, 3, wait) <= 0) {
      if (hasDeadline) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      } else {
        std::string& text = k == 0 ? run.out : run.err;
        if (text.size() < limits.keep) text.append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(fds[2].fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == input.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// <build>/tests/test_mysqlq -> <build>/tools/mysqlq
inline std::string ToolPath() {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "mysqlq";
  return (std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path().parent_path() / "tools" /
          "mysqlq")
      .string();
}

}  // namespace mysqlqtest
