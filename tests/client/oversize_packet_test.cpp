// Packets of 16 MiB or more are refused at once (2020), and closing a
// connection never waits long on a peer that keeps sending.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fake_server.h"
#include "mysql/client/client_errors.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "mysql/client/mysql_vio.h"
#include "test_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::FakeServer;

// Prefixes a string with its length in one byte, the short length-coded form used in row and
// description packets. Because only one byte is written, only strings shorter than 256 bytes get a
// correct prefix.
std::string Lc(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }

// Builds one column-description body: catalog, database, table, original table, name and original
// name, then the same fixed 12-byte block for every column, sent with its own length prefix like
// the strings before it.
std::string Column(const std::string& name) {
  const std::string numbers("\x08\x00\x0A\x00\x00\x00\xFD\x00\x00\x00\x00\x00", 12);
  return Lc("def") + Lc("db") + Lc("t") + Lc("t") + Lc(name) + Lc(name) + Lc(numbers);
}

// The marker that ends the column descriptions. Every script here sends it right after the last
// description.
const std::string kEof("\xFE\x00\x00\x02\x00", 5);

// The script answers the login with OK at sequence 2. To the query it sends the column count, one
// description and the marker at sequences 1 to 3. It then sends only the header of an oversize row
// and floods, so the client has to stop at the header and not wait for the body.
TEST(OversizePacket, RowFromAServerThatKeepsSendingIsRefusedAtOnce) {
  // Stored mode reads every row inside Query. Streamed mode reads the first row only when the
  // result is stepped, so both ways of meeting the bad packet are covered.
  for (const bool store : {true, false}) {
    SCOPED_TRACE(store ? "stored" : "streamed");
    FakeServer server;
    // Login sequence numbers: the greeting is 0, the client's reply 1 and the server's OK 2.
    server.SendPacket(0, testsupport::Greeting({})).ReadPacket().SendPacket(2, testsupport::OkPayload());
    // A new command restarts numbering, so the reply to the query starts at 1.
    server.ReadPacket().SendPacket(1, "\x01").SendPacket(2, Column("v")).SendPacket(3, kEof);
    // A row of 16 MiB - 1 bytes announced, then bytes without end.
    server.Send(std::string("\xFF\xFF\xFF\x04", 4)).Flood(std::string(65536, 'z'));
    server.Start();

    TMysqlClient client;
    // Reconnect is off so that the final Connected() check sees the dropped connection and not a
    // fresh one.
    client.SetReconnect(false);
    client.SetConnectTimeout(5);
    ASSERT_TRUE(client.RealConnect("127.0.0.1", "u", "pw", "", server.port(), "", true, 0)) << client.ErrorMessage();
    const auto start = Clock::now();
    bool ok = true;
    auto result = client.Query("SELECT v", store, ok);
    if (result) result->Next();  // streamed: the first row was the oversize one
    // The two-second bound shows that the client neither read the announced body nor waited for
    // the flood to end.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    // Stored mode reports the failure through ok. Streamed mode lets Query succeed, so the failure
    // shows as no result, or a result whose State is no longer 0 after Next.
    EXPECT_FALSE(store ? ok : result && result->State() == 0);
    EXPECT_EQ(client.ErrorNumber(), CR_NET_PACKET_TOO_LARGE);
    EXPECT_EQ(client.ErrorMessage(), "Got packet bigger than 'max_allowed_packet'");
    EXPECT_FALSE(client.Connected());
  }
}

// Only a flood is scripted, with no greeting. The vio is opened directly, below the client, so
// VioClose is timed with no protocol at all.
TEST(OversizePacket, ClosingWhilePeerKeepsSendingEndsSoon) {
  FakeServer server;
  server.Flood(std::string(65536, 'z')).Start();
  TMysqlVio vio;
  ASSERT_EQ(vio.VioConnect(vioTcpIp, "127.0.0.1", "", server.port(), 5, true), vioOk);
  const auto start = Clock::now();
  vio.VioClose();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(vio.kind(), vioClosed);
}

// The admin raises the server's global limit to 64 MiB so that the server will send a
// 20,000,000-byte value. That is more than the client's 16,777,215-byte ceiling, so the refusal
// must come from the client.
TEST(OversizePacket, RealServerValueOf20MBGives2020WithinTwoSeconds) {
  REQUIRE_TEST_SERVER(srv);
  // One opener shared by the admin connection and every test connection, so all of them use the
  // same server settings and a ten-second connect timeout.
  const auto open = [&](TMysqlClient& client) {
    client.SetConnectTimeout(10);
    return client.RealConnect(srv->host, srv->user, srv->password, srv->database, srv->port, "", true, 0);
  };
  TMysqlClient admin;
  ASSERT_TRUE(open(admin)) << admin.ErrorMessage();
  bool ok = false;
  // The current global value is read first so that it can be put back afterwards.
  auto before = admin.Query("SELECT @@global.max_allowed_packet", true, ok);
  ASSERT_TRUE(ok && before && before->ValueAt(0)) << admin.ErrorMessage();
  const std::string saved = before->ValueAt(0);
  // The server must be willing to send the value; the client refuses it.
  admin.Query("SET GLOBAL max_allowed_packet = 67108864", true, ok);
  ASSERT_TRUE(ok) << admin.ErrorMessage();

  // Puts the saved limit back when the test leaves by any path, including a failed ASSERT that
  // returns early. It is declared after admin and saved, so it is destroyed before them. The
  // outcome of the restoring query is ignored.
  struct Restore {
    TMysqlClient& admin;
    const std::string& saved;
    ~Restore() {
      bool done = false;
      admin.Query("SET GLOBAL max_allowed_packet = " + saved, true, done);
    }
  } restore{admin, saved};
  // All four pairs of compression and stored/streamed are run. Each uses a new client, since every
  // oversize read drops that client's connection.
  for (const bool compress : {false, true}) {
    for (const bool store : {true, false}) {
      SCOPED_TRACE(std::string(store ? "stored" : "streamed") + (compress ? ", compressed" : ""));
      TMysqlClient client;
      client.SetCompress(compress);
      ASSERT_TRUE(open(client)) << client.ErrorMessage();
      // Confirms that the server accepted compression, so the compressed runs really read
      // compressed frames.
      ASSERT_EQ(client.Compressed(), compress);
      const auto start = Clock::now();
      auto result = client.Query("SELECT REPEAT('x', 20000000)", store, ok);
      if (result) result->Next();
      EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
      EXPECT_EQ(client.ErrorNumber(), CR_NET_PACKET_TOO_LARGE);
      // The next statement reconnects.
      auto next = client.Query("SELECT 5", true, ok);
      ASSERT_TRUE(ok && next) << client.ErrorMessage();
      EXPECT_STREQ(next->ValueAt(0), "5");
    }
  }
}

}  // namespace
