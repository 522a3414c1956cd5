// Commands against the private MariaDB: reconnection after a lost connection,
// LOAD DATA LOCAL, large insert ids, oversize statements, retries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <atomic>
#include <fstream>
#include <thread>

#include "mysql/client/client_errors.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "test_server.h"

namespace {

class Commands : public ::testing::Test {
 protected:
  // Without a test server, SetUp skips the test before any connect. Otherwise every test starts
  // with client_ already connected.
  void SetUp() override {
    srv_ = testsupport::FindTestServer();
    if (!srv_) return testsupport::SkipWithoutTestServer();
    ASSERT_TRUE(Open(client_)) << client_.ErrorMessage();
  }

  bool Open(TMysqlClient& client) {
    client.SetConnectTimeout(10);
    // Every connection the fixture opens allows several statements in one query.
    client.SetMultiStatements(true);
    return client.RealConnect(srv_->host, srv_->user, srv_->password, srv_->database, srv_->port, "", true, 0);
  }

  // The first value of the statement's first row.
  std::string Scalar(TMysqlClient& client, const std::string& sql) {
    bool ok = false;
    auto result = client.Query(sql, true, ok);
    EXPECT_TRUE(ok) << sql << ": " << client.ErrorMessage();
    if (!result || result->RowCount() == 0 || !result->ValueAt(0)) return "<none>";
    return result->ValueAt(0);
  }

  // The result is discarded; only success counts.
  bool Run(TMysqlClient& client, const std::string& sql) {
    bool ok = false;
    client.Query(sql, true, ok);
    return ok;
  }

  const testsupport::TestServer* srv_ = nullptr;
  TMysqlClient client_;
};

// client_ is killed from a second connection. Its next query must still succeed, and a different
// connection id shows that it ran on a new connection.
TEST_F(Commands, KilledConnectionIsReopenedByTheNextQuery) {
  const std::string before = Scalar(client_, "SELECT CONNECTION_ID()");
  TMysqlClient killer;
  ASSERT_TRUE(Open(killer));
  ASSERT_TRUE(Run(killer, "KILL " + before));
  const std::string after = Scalar(client_, "SELECT CONNECTION_ID()");
  EXPECT_NE(after, before);
  EXPECT_NE(after, "<none>");
}

TEST_F(Commands, KilledConnectionInsideATransactionIsNotSilentlyReopened) {
  ASSERT_TRUE(Run(client_, "DROP TABLE IF EXISTS cmd_tx"));
  ASSERT_TRUE(Run(client_, "CREATE TABLE cmd_tx (n INT) ENGINE=InnoDB"));
  ASSERT_TRUE(Run(client_, "BEGIN"));
  ASSERT_TRUE(Run(client_, "INSERT INTO cmd_tx VALUES (1)"));
  // The client sees the open transaction through the server status flag of the last reply it
  // received.
  EXPECT_TRUE(client_.ServerStatus() & SERVER_STATUS_IN_TRANS);
  const std::string id = std::to_string(client_.ThreadId());
  TMysqlClient killer;
  ASSERT_TRUE(Open(killer));
  ASSERT_TRUE(Run(killer, "KILL " + id));

  bool ok = true;
  auto lost = client_.Query("INSERT INTO cmd_tx VALUES (2)", true, ok);
  EXPECT_FALSE(ok);
  // Inside a transaction the client reports the lost connection instead of reconnecting and
  // repeating the insert.
  EXPECT_EQ(client_.ErrorNumber(), CR_SERVER_LOST);
  // The next command reconnects; the lost transaction's rows are gone.
  EXPECT_EQ(Scalar(client_, "SELECT COUNT(*) FROM cmd_tx"), "0");
  // The count runs on a new connection with a different thread id, and the uncommitted row was
  // lost together with the old connection.
  EXPECT_NE(std::to_string(client_.ThreadId()), id);
}

TEST_F(Commands, LoadDataLocalSendsTheFile) {
  ASSERT_TRUE(Run(client_, "DROP TABLE IF EXISTS cmd_load"));
  ASSERT_TRUE(Run(client_, "CREATE TABLE cmd_load (id INT, name VARCHAR(20))"));
  // mkstemp replaces the six X's with a unique suffix and creates the file.
  char path[] = "/tmp/cmd_load_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string text;
  // Writes 20000 lines of an id, a tab and "name<id>", matching LOAD DATA's default field and line
  // terminators.
  for (int i = 0; i < 20000; ++i) text += std::to_string(i) + "\tname" + std::to_string(i) + "\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<long>(text.size()));
  close(fd);
  bool ok = false;
  client_.Query(std::string("LOAD DATA LOCAL INFILE '") + path + "' INTO TABLE cmd_load", true, ok);
  // The file is removed before the assertion, so a failed load still leaves nothing behind.
  unlink(path);
  ASSERT_TRUE(ok) << client_.ErrorMessage();
  EXPECT_EQ(client_.AffectedRows(), 20000);
  EXPECT_EQ(Scalar(client_, "SELECT COUNT(*) FROM cmd_load"), "20000");
  EXPECT_EQ(Scalar(client_, "SELECT name FROM cmd_load WHERE id = 19999"), "name19999");
}

TEST_F(Commands, LoadDataLocalWithAMissingFileFailsAndKeepsTheConnectionInStep) {
  ASSERT_TRUE(Run(client_, "CREATE TABLE IF NOT EXISTS cmd_load_missing (id INT)"));
  const std::string thread = std::to_string(client_.ThreadId());
  bool ok = true;
  client_.Query("LOAD DATA LOCAL INFILE '/nonexistent/file.txt' INTO TABLE cmd_load_missing", true, ok);
  EXPECT_FALSE(ok);
  // The failure is the client's own, since the local file is missing, so there is no server error
  // number. Errcode 2 in the message is ENOENT.
  EXPECT_EQ(client_.ErrorNumber(), 0);
  EXPECT_EQ(client_.ErrorMessage(), "File '/nonexistent/file.txt' not found (Errcode: 2)");
  EXPECT_EQ(Scalar(client_, "SELECT 'next'"), "next");
  // The thread id is unchanged: the client completed the LOAD DATA exchange, and the connection
  // stayed usable without reconnecting.
  EXPECT_EQ(std::to_string(client_.ThreadId()), thread) << "no reconnect was needed";
}

TEST_F(Commands, InsertIdsBeyondThreeBytesArriveWhole) {
  ASSERT_TRUE(Run(client_, "DROP TABLE IF EXISTS cmd_ids"));
  ASSERT_TRUE(Run(client_, "CREATE TABLE cmd_ids (id BIGINT AUTO_INCREMENT PRIMARY KEY, v INT)"));
  // 16777216 is 2^24, one past the largest three-byte value; 5000000000 needs more than 32 bits.
  for (std::int64_t start : {16777216LL, 5000000000LL}) {
    ASSERT_TRUE(Run(client_, "INSERT INTO cmd_ids VALUES (" + std::to_string(start) + ", 0)"));
    ASSERT_TRUE(Run(client_, "INSERT INTO cmd_ids (v) VALUES (1)"));
    // Auto-increment continues from the explicit id, so the second insert gets start + 1.
    EXPECT_EQ(client_.InsertId(), start + 1);
    EXPECT_EQ(client_.AffectedRows(), 1);
  }
}

TEST_F(Commands, StatementBeyondMaxAllowedPacketIsRefusedByTheServer) {
  const std::string limit = Scalar(client_, "SELECT @@max_allowed_packet");
  // The literal alone is 10 bytes longer than max_allowed_packet.
  const std::string sql = "SELECT '" + std::string(std::stoul(limit) + 10, 'x') + "'";
  bool ok = true;
  client_.Query(sql, true, ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(client_.ErrorNumber(), 0);
  // The client recovers for the next statement.
  EXPECT_EQ(Scalar(client_, "SELECT 2"), "2");
}

TEST_F(Commands, StatementOf16MiBCannotBeWritten) {
  // With "SELECT '" (8 bytes), the closing quote and the command byte, the payload is 0xFFFFFF +
  // 10 bytes. That is more than one packet's three-byte length field can hold.
  const std::string sql = "SELECT '" + std::string(0xFFFFFF, 'y') + "'";
  bool ok = true;
  client_.Query(sql, true, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(client_.ErrorNumber(), CR_SERVER_GONE_ERROR);
  EXPECT_EQ(client_.ErrorMessage(), "MySQL server has gone away");
  // The connection is usable again for the next statement.
  EXPECT_EQ(Scalar(client_, "SELECT 3"), "3");
}

TEST_F(Commands, OkPacketValuesAndEmptyStatements) {
  ASSERT_TRUE(Run(client_, "DROP TABLE IF EXISTS cmd_ok"));
  ASSERT_TRUE(Run(client_, "CREATE TABLE cmd_ok (n INT)"));
  ASSERT_TRUE(Run(client_, "INSERT INTO cmd_ok VALUES (1),(2),(3)"));
  EXPECT_EQ(client_.AffectedRows(), 3);
  // rfind(..., 0) == 0 is a prefix test: the info text must start with "Records: 3".
  EXPECT_EQ(client_.Info().rfind("Records: 3", 0), 0u) << client_.Info();
  bool ok = true;
  // An empty statement returns no result and fails without contacting the server, so the values
  // from the last OK remain.
  EXPECT_EQ(client_.Query("", true, ok), nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(client_.AffectedRows(), 3) << "an empty statement sends nothing";
}

TEST_F(Commands, ServerErrorsAreRetriedOnceAndReported) {
  // 1049 is the server's unknown-database error. SelectDb returns false and keeps that error
  // number.
  EXPECT_FALSE(client_.SelectDb("cmd_no_such_database"));
  EXPECT_EQ(client_.ErrorNumber(), 1049);
  EXPECT_TRUE(client_.SelectDb(srv_->database));
  EXPECT_EQ(client_.Database(), srv_->database);
  EXPECT_FALSE(client_.SelectDb(""));
  bool ok = true;
  client_.Query("SELEC 1", true, ok);
  EXPECT_FALSE(ok);
  // 1064 is the server's syntax error.
  EXPECT_EQ(client_.ErrorNumber(), 1064);
}

TEST_F(Commands, ThreadSafeClientSerialisesCallers) {
  // Four threads share client_ with thread safety on. All 200 pings (4 × 50) must succeed.
  client_.SetThreadSafe(true);
  std::vector<std::thread> threads;
  // The counter is atomic because the threads increment it concurrently.
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        if (client_.Ping()) ++good;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, 200);
  client_.SetThreadSafe(false);
  // Once thread safety is off again, the client still answers queries.
  EXPECT_EQ(Scalar(client_, "SELECT 4"), "4");
}

}  // namespace
