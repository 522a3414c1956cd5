// mysqlq through the access engine on data a user can meet: dates a server accepted under
// ALLOW_INVALID_DATES, long text results, and a server that answers a table's query
// without rows. The program always ends, with its output or an error report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_server.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "test_server.h"

namespace {

struct Finished {
  std::string out, err;
  int status = -1;     // exit status; -1 when ended by a signal
  bool timedOut = false;
};

// Runs argv, killing it after the deadline; keeps at most 1 MiB of each output.
Finished RunWithDeadline(const std::vector<std::string>& argv, std::chrono::seconds deadline) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Finished run;
  const auto end = std::chrono::steady_clock::now() + deadline;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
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
        if (text.size() < (1u << 20)) text.append(buffer, static_cast<std::size_t>(n));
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
std::string ToolPath() {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "mysqlq";
  return (std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path().parent_path() / "tools" /
          "mysqlq")
      .string();
}

class EngineValues : public testing::Test {
 protected:
  void SetUp() override {
    server_ = testsupport::FindTestServer();
    if (!server_) return testsupport::SkipWithoutTestServer();
    table_ = "res_values_" + std::to_string(getpid());
    ASSERT_TRUE(admin_.RealConnect(server_->host, server_->user, server_->password, server_->database, server_->port,
                                   "", true, 0))
        << admin_.ErrorMessage();
    Exec("SET SESSION sql_mode='ALLOW_INVALID_DATES'");
    Exec("DROP TABLE IF EXISTS " + table_);
    Exec("CREATE TABLE " + table_ + " (id INT PRIMARY KEY, d DATE, t TIME)");
    Exec("INSERT INTO " + table_ + " VALUES (1, '2024-02-31', '838:59:59'), (2, '2024-02-29', '13:45:30')");
  }

  void TearDown() override {
    if (server_) Exec("DROP TABLE IF EXISTS " + table_);
  }

  void Exec(const std::string& sql) {
    bool ok = false;
    admin_.Query(sql, true, ok);
    ASSERT_TRUE(ok) << sql << ": " << admin_.ErrorMessage();
  }

  Finished Tool(const std::vector<std::string>& extra) const {
    std::vector<std::string> argv = {ToolPath(), "-h", server_->host, "-P", std::to_string(server_->port),
                                     "-u", server_->user, "-p" + server_->password, server_->database};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunWithDeadline(argv, std::chrono::seconds(30));
  }

  const testsupport::TestServer* server_ = nullptr;
  std::string table_;
  TMysqlClient admin_;
};

TEST_F(EngineValues, DatesTheCalendarCannotHoldPrintAsNull) {
  const std::string expected = "id\td\tt\n1\tNULL\tNULL\n2\t2024-02-29\t13:45:30\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--table", table_},
        std::vector<std::string>{"--cursor", "-e", "SELECT id, d, t FROM " + table_ + " ORDER BY id"}}) {
    SCOPED_TRACE(options.front());
    const Finished run = Tool(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(EngineValues, LongTextResultsPrintWhole) {
  const Finished run = Tool({"--cursor", "-e",
                        "SELECT GROUP_CONCAT(id ORDER BY id) AS g, CAST(id AS CHAR(2000000)) AS c FROM " + table_ +
                            " GROUP BY id ORDER BY id"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "g\tc\n1\t1\n2\t2\n");
}

TEST(EngineValuesFakeServer, TableAnsweredWithoutRowsEndsWithAnError) {
  // Every query, the table's and the index listing's, answered with a bare OK.
  testsupport::FakeServer server;
  server.SendPacket(0, testsupport::Greeting({})).ReadPacket().SendPacket(2, testsupport::OkPayload());
  for (int k = 0; k < 8; ++k) server.ReadPacket().SendPacket(1, testsupport::OkPayload());
  server.Start();

  const Finished run = RunWithDeadline(
      {ToolPath(), "-h", "127.0.0.1", "-P", std::to_string(server.port()), "-u", "u", "-pp", "--table", "t"},
      std::chrono::seconds(20));
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty()) << run.out.size() << " bytes of output";
  EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("no result set"), std::string::npos) << run.err;
}

}  // namespace
