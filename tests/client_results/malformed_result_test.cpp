// Results from a scripted server that sends what MariaDB never would:
// malformed rows and column descriptions, and connections lost mid-result.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_server.h"
#include "mysql/client/client_errors.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"

using testsupport::FakeServer;

namespace {

// One-byte length prefix, so only strings shorter than 256 bytes are described correctly.
std::string Lc(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }

// One column description: six length-prefixed names, then the same 12-byte numeric block, also
// length-prefixed.
std::string Column(const std::string& name) {
  const std::string numbers(
      "\x08\x00"
      "\x0A\x00\x00\x00"
      "\xFD"
      "\x00\x00"
      "\x00"
      "\x00\x00",
      12);
  return Lc("def") + Lc("db") + Lc("t") + Lc("t") + Lc(name) + Lc(name) + Lc(numbers);
}

const std::string kEof("\xFE\x00\x00\x02\x00", 5);

// One scripted failure: a label, stored or streamed, the packets sent after the query at sequences
// 1 and up, and whether the server closes the connection after them.
struct Case {
  const char* what;
  bool store;
  std::vector<std::string> reply;  // packets after the query, numbered from 1
  bool closeAfter = false;
};

// Every kind of damage must end the same way: CR_SERVER_LOST, the connection dropped, and the
// client status back to ready.
TEST(MalformedResult, AnsweredWithLostConnection) {
  const std::string row = Lc("a") + Lc("b");
  // Damage used: a second value that claims 9 bytes when 1 follows; three values for two columns;
  // a streamed second row holding one value for two columns; a description cut to 20 bytes; too
  // few or too many descriptions for the count; counts in the 8-byte length-coded form; and a
  // connection closed after the first row.
  const Case cases[] = {
      {"stored: value runs past the row",
       true,
       {"\x02", Column("x"), Column("y"), kEof, row,
        Lc("a") + "\x09"
                  "b",
        kEof}},
      {"stored: a row with a value too many", true, {"\x02", Column("x"), Column("y"), kEof, row + Lc("c"), kEof}},
      {"streamed: second row cut short",
       false,
       {"\x02", Column("x"), Column("y"), kEof, row,
        "\x01"
        "a",
        kEof}},
      {"description cut short", true, {"\x02", Column("x"), Column("y").substr(0, 20), kEof, row, kEof}},
      {"fewer descriptions than columns", true, {"\x02", Column("x"), kEof, row, kEof}},
      {"more descriptions than columns", true, {"\x01", Column("x"), Column("y"), kEof, row, kEof}},
      // Column counts that read as negative 64-bit numbers: never a result, never a file request.
      {"column count -2^63", true, {std::string("\xFE\x00\x00\x00\x00\x00\x00\x00\x80", 9), kEof, kEof}},
      {"column count -1", true, {std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9), kEof, kEof}},
      {"column count -2, streamed", false, {std::string("\xFE\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9), kEof, kEof}},
      {"stored: connection lost among the rows", true, {"\x02", Column("x"), Column("y"), kEof, row}, true},
      {"streamed: connection lost among the rows", false, {"\x02", Column("x"), Column("y"), kEof, row}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServer server;
    // Same login script as elsewhere. The final ReadPacket takes in the query before the reply
    // starts.
    server.SendPacket(0, testsupport::Greeting({})).ReadPacket().SendPacket(2, testsupport::OkPayload()).ReadPacket();
    // The reply's sequence numbers start at 1 because the query restarted numbering.
    for (std::size_t i = 0; i < c.reply.size(); ++i) server.SendPacket(static_cast<std::uint8_t>(i + 1), c.reply[i]);
    if (c.closeAfter) server.CloseConnection();
    server.Start();

    TMysqlClient client;
    client.SetReconnect(false);
    client.SetConnectTimeout(5);
    ASSERT_TRUE(client.RealConnect("127.0.0.1", "u", "pw", "", server.port(), "", true, 0)) << client.ErrorMessage();
    bool ok = true;
    std::unique_ptr<TMysqlResult> result = client.Query("SELECT x, y", c.store, ok);
    if (!c.store && result) {
      // The first row was good; the next read meets the damage.
      EXPECT_TRUE(ok);
      EXPECT_STREQ(result->ValueAt(0), "a");
      result->Next();
      EXPECT_TRUE(result->Eof());
      EXPECT_EQ(result->State(), -1);
      if (!c.closeAfter) {
        EXPECT_EQ(result->ValueAt(0), nullptr);  // no half-read row
      }
      // ok is forced false so that the shared checks below also apply to the streamed case.
      ok = false;
    } else {
      EXPECT_EQ(result, nullptr);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(client.ErrorNumber(), CR_SERVER_LOST);
    EXPECT_EQ(client.ErrorMessage(), "Lost connection to MySQL server during query");
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.Status(), TMysqlClient::statusReady);
  }
}

}  // namespace
