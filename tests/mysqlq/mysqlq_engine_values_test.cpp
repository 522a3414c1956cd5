// mysqlq through the access engine on data a user can meet: dates a server accepted under
// ALLOW_INVALID_DATES, long text results, and a server that answers a table's query
// without rows. The program always ends, with its output or an error report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_server.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "program_run.h"
#include "test_server.h"

namespace {

using mysqlqtest::ProgramRun;
using mysqlqtest::ToolPath;

// Runs argv, killing it after the deadline; keeps at most 1 MiB of each output.
ProgramRun RunWithDeadline(const std::vector<std::string>& argv, std::chrono::seconds deadline) {
  // Runs are killed at the deadline, and at most 1 MiB of each output stream is kept.
  return mysqlqtest::RunProgram(argv, "", {.deadline = deadline, .keep = 1u << 20});
}

// Each run's table is named by process id, so concurrent runs against one server do not collide.
class EngineValues : public testing::Test {
 protected:
  void SetUp() override {
    server_ = testsupport::FindTestServer();
    if (!server_) return testsupport::SkipWithoutTestServer();
    table_ = "res_values_" + std::to_string(getpid());
    ASSERT_TRUE(admin_.RealConnect(server_->host, server_->user, server_->password, server_->database, server_->port,
                                   "", true, 0))
        << admin_.ErrorMessage();
    // The session mode lets the admin connection store 2024-02-31. 838:59:59 is the largest value
    // a MySQL TIME column holds.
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

  ProgramRun Tool(const std::vector<std::string>& extra) const {
    std::vector<std::string> argv = {ToolPath(), "-h", server_->host, "-P", std::to_string(server_->port),
                                     "-u", server_->user, "-p" + server_->password, server_->database};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunWithDeadline(argv, std::chrono::seconds(30));
  }

  const testsupport::TestServer* server_ = nullptr;
  std::string table_;
  TMysqlClient admin_;
};

// The table cursor and the statement cursor must both print row 1's impossible date and its time
// beyond one day as NULL, while row 2 prints unchanged. Standard error must stay empty, with no
// warning.
TEST_F(EngineValues, DatesTheCalendarCannotHoldPrintAsNull) {
  const std::string expected = "id\td\tt\n1\tNULL\tNULL\n2\t2024-02-29\t13:45:30\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--table", table_},
        std::vector<std::string>{"--cursor", "-e", "SELECT id, d, t FROM " + table_ + " ORDER BY id"}}) {
    SCOPED_TRACE(options.front());
    const ProgramRun run = Tool(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
  }
}

// CAST(... AS CHAR(2000000)) gives the column a very large declared length; the short values must
// still print whole, with status 0.
TEST_F(EngineValues, LongTextResultsPrintWhole) {
  const ProgramRun run = Tool({"--cursor", "-e",
                        "SELECT GROUP_CONCAT(id ORDER BY id) AS g, CAST(id AS CHAR(2000000)) AS c FROM " + table_ +
                            " GROUP BY id ORDER BY id"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "g\tc\n1\t1\n2\t2\n");
}

// The fake server sends its greeting as packet 0, reads the login and answers OK as packet 2. It
// then answers up to eight queries with a plain OK, each as packet 1.
TEST(EngineValuesFakeServer, TableAnsweredWithoutRowsEndsWithAnError) {
  // Every query, the table's and the index listing's, answered with a bare OK.
  testsupport::FakeServer server;
  server.SendPacket(0, testsupport::Greeting({})).ReadPacket().SendPacket(2, testsupport::OkPayload());
  for (int k = 0; k < 8; ++k) server.ReadPacket().SendPacket(1, testsupport::OkPayload());
  server.Start();

  const ProgramRun run = RunWithDeadline(
      {ToolPath(), "-h", "127.0.0.1", "-P", std::to_string(server.port()), "-u", "u", "-pp", "--table", "t"},
      std::chrono::seconds(20));
  // A run that was not cut off shows the program ended by itself after getting no rows.
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty()) << run.out.size() << " bytes of output";
  // The error line starts "ERROR: " with no numeric code.
  EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("no result set"), std::string::npos) << run.err;
}

}  // namespace
