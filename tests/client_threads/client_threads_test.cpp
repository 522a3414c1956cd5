// One thread-safe connection shared by several threads querying, pinging,
// reading multi-statement results and streaming: no command is written while
// another's reply is still being read, so every thread gets its own answers.
// Also run under ThreadSanitizer by scripts/test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "test_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStreamRows = 300;
// Yields one row per number from 1 to kStreamRows, so each streamed value can be checked against a
// running counter.
const std::string kRows = "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < " +
                          std::to_string(kStreamRows) + ") SELECT n FROM c";

class ClientThreads : public ::testing::Test {
 protected:
  // Multi-statement and multi-result flags let one Query carry two SELECTs and NextResult step
  // through them. Thread safety is switched on only after a successful connect.
  void SetUp() override {
    srv_ = testsupport::FindTestServer();
    if (!srv_) return testsupport::SkipWithoutTestServer();
    client_.SetConnectTimeout(10);
    ASSERT_TRUE(client_.RealConnect(srv_->host, srv_->user, srv_->password, srv_->database, srv_->port, "", true,
                                    CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS))
        << client_.ErrorMessage();
    client_.SetThreadSafe(true);
  }

  // The single value of a one-row statement, or "<error>".
  std::string Scalar(const std::string& sql) {
    bool ok = false;
    auto result = client_.Query(sql, true, ok);
    // "<error>" covers a failed query, a row count other than one, and a NULL value.
    if (!ok || !result || result->RowCount() != 1 || !result->ValueAt(0)) return "<error>";
    return result->ValueAt(0);
  }

  // Streams the rows to the end (or only `stopAfter` of them, leaving the
  // rest to the result's destruction); false when anything is off.
  bool Stream(int stopAfter = kStreamRows) {
    bool ok = false;
    std::unique_ptr<TMysqlResult> result = client_.Query(kRows, false, ok);
    if (!ok || !result) return false;
    int expected = 1;
    // Stops at Eof or after stopAfter rows; each value must equal its row number.
    for (; !result->Eof() && expected <= stopAfter; result->Next(), ++expected) {
      const char* value = result->ValueAt(0);
      if (!value || value != std::to_string(expected)) return false;
    }
    // A partial stream succeeds once its rows matched. A full one must have seen every row,
    // leaving expected at kStreamRows + 1, and end with State() 1.
    return stopAfter < kStreamRows || (expected == kStreamRows + 1 && result->State() == 1);
  }

  const testsupport::TestServer* srv_ = nullptr;
  TMysqlClient client_;
};

// Five threads share the connection. Two query values t*1000+i, so the threads expect different
// answers (0..59 and 1000..1059). One pings, one streams, and one reads two results per query. The
// stream thread stops after 10 rows every fourth round (i = 3, 7, ...). The last query checks the
// connection still works after all threads finish.
TEST_F(ClientThreads, QueriesPingsMultiResultsAndStreamsKeepToTheirOwnReplies) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i) {
        const std::string value = std::to_string(t * 1000 + i);
        if (Scalar("SELECT " + value) != value) ++failures;
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < 120; ++i)
      if (!client_.Ping()) ++failures;
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 20; ++i)
      if (!Stream(i % 4 == 3 ? 10 : kStreamRows)) ++failures;
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 40; ++i) {
      bool ok = false;
      auto first = client_.Query("SELECT 'a" + std::to_string(i) + "'; SELECT 'b" + std::to_string(i) + "'", true, ok);
      if (!ok || !first || std::string(first->ValueAt(0)) != "a" + std::to_string(i)) ++failures;
      auto second = client_.NextResult(true, ok);
      if (!ok || !second || std::string(second->ValueAt(0)) != "b" + std::to_string(i)) ++failures;
      client_.NextResult(true, ok);  // the end of the results
    }
  });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Scalar("SELECT 'after'"), "after");
}

// The reader gets the stream and sets streaming, then sleeps 300 ms before reading the rows. If
// SetThreadSafe(false) returned without waiting, switched would fall before readingStarted.
// readingStarted is read only after join, which orders the two threads.
TEST_F(ClientThreads, SwitchingThreadSafetyOffWaitsForTheStreamHoldingTheLock) {
  std::atomic<bool> streaming{false};
  std::atomic<bool> streamOk{false};
  Clock::time_point readingStarted;
  std::thread reader([&] {
    bool ok = false;
    std::unique_ptr<TMysqlResult> result = client_.Query(kRows, false, ok);
    streaming = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    readingStarted = Clock::now();
    int rows = 0;
    for (; result && !result->Eof(); result->Next()) ++rows;
    streamOk = ok && rows == kStreamRows;
  });
  while (!streaming) std::this_thread::yield();
  client_.SetThreadSafe(false);
  const Clock::time_point switched = Clock::now();
  reader.join();
  EXPECT_TRUE(streamOk.load());
  EXPECT_GE(switched, readingStarted) << "the switch waited for the stream to end";
  EXPECT_FALSE(client_.ThreadSafe());
  EXPECT_EQ(Scalar("SELECT 'single'"), "single");
}

}  // namespace
