// The client follows the server's NO_BACKSLASH_ESCAPES status bit, from OK and
// from EOF packets, and text escaped in the mode it reports stays one literal.
#include <gtest/gtest.h>

#include <string>

#include "fake_server.h"
#include "mysql/client/escape_string.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "test_server.h"

namespace {

TEST(EscapeMode, FollowsTheStatusBitOfOkAndEofPackets) {
  // Prefixes a string with a one-byte length, which is enough for the short strings used here.
  const auto lc = [](const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; };
  // The 12 bytes of the column definition's fixed-length part, sent through lc after the six
  // names.
  const std::string numbers("\x08\x00\x0A\x00\x00\x00\xFD\x00\x00\x00\x00\x00", 12);
  // One column definition: "def", the schema, two table names, two column names, and then the
  // fixed part.
  const std::string column = lc("def") + lc("db") + lc("t") + lc("t") + lc("v") + lc("v") + lc(numbers);
  testsupport::FakeServer server;
  // The login's OK (sequence 2) carries no special status, so the client starts out escaping with
  // backslashes.
  server.SendPacket(0, testsupport::Greeting({})).ReadPacket().SendPacket(2, testsupport::OkPayload());
  // Each command's reply restarts at sequence 1. The SET's OK carries status 0x0202, which the
  // test expects to switch the client to doubled quotes.
  server.ReadPacket().SendPacket(1, testsupport::OkPayload(0, 0, 0x0202));
  // The SELECT's reply: a column count of 1, the column definition, and then an EOF whose status
  // still carries the bit.
  server.ReadPacket().SendPacket(1, "\x01").SendPacket(2, column).SendPacket(3, std::string("\xFE\x00\x00\x02\x02", 5));
  // One row holding "x", then the closing EOF, whose status drops the bit. The client must follow
  // this last packet.
  server.SendPacket(4, lc("x")).SendPacket(5, std::string("\xFE\x00\x00\x02\x00", 5));
  server.Start();

  TMysqlClient client;
  client.SetReconnect(false);
  client.SetConnectTimeout(5);
  ASSERT_TRUE(client.RealConnect("127.0.0.1", "u", "pw", "", server.port(), "", true, 0)) << client.ErrorMessage();
  EXPECT_EQ(client.EscapeMode(), TEscapeMode::Backslashes);
  bool ok = false;
  client.Query("SET sql_mode = 'NO_BACKSLASH_ESCAPES'", true, ok);
  ASSERT_TRUE(ok) << client.ErrorMessage();
  EXPECT_EQ(client.EscapeMode(), TEscapeMode::QuotesDoubled);
  auto result = client.Query("SELECT v", true, ok);
  ASSERT_TRUE(ok && result) << client.ErrorMessage();
  EXPECT_EQ(client.EscapeMode(), TEscapeMode::Backslashes) << "the rows' closing EOF cleared the bit";
}

TEST(EscapeMode, RealServerValuesStayOneLiteralInEitherMode) {
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient client;
  client.SetConnectTimeout(10);
  // Multiple statements and results are enabled, so an escape that let a second statement through
  // would run it and leave more results behind.
  ASSERT_TRUE(client.RealConnect(srv->host, srv->user, srv->password, srv->database, srv->port, "", true,
                                 CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS))
      << client.ErrorMessage();
  // The values place quotes and backslashes where they would end the literal early in one mode or
  // the other.
  const std::string values[] = {"\\'; SELECT 'injected", "'; SELECT 'injected", "ends \\", "O'Brien \\\\ \"x\""};
  for (const char* mode : {"NO_BACKSLASH_ESCAPES", ""}) {
    SCOPED_TRACE(mode);
    bool ok = false;
    client.Query(std::string("SET SESSION sql_mode = '") + mode + "'", true, ok);
    ASSERT_TRUE(ok) << client.ErrorMessage();
    // The empty mode string clears NO_BACKSLASH_ESCAPES, so the client must be back to
    // backslashes.
    EXPECT_EQ(client.EscapeMode(), *mode ? TEscapeMode::QuotesDoubled : TEscapeMode::Backslashes);
    for (const std::string& value : values) {
      auto result = client.Query("SELECT '" + EscapeString(value, client.EscapeMode()) + "'", true, ok);
      ASSERT_TRUE(ok && result) << value << ": " << client.ErrorMessage();
      EXPECT_EQ(result->RowCount(), 1);
      // The server must return exactly the original text as a single value.
      EXPECT_STREQ(result->ValueAt(0), value.c_str());
      EXPECT_FALSE(client.MoreResults()) << value << " added a statement";
    }
  }
}

}  // namespace
