// Connecting to a scripted server: greetings MariaDB never sends, the 4.1.0
// scheme, broken framing and malformed packets.
#include <gtest/gtest.h>

#include "fake_server.h"
#include "mysql/client/client_errors.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/password_scramble.h"

using testsupport::FakeServer;
using testsupport::GreetingSpec;

namespace {

// Holds one client and the result of its last connect attempt. The 5-second timeout keeps a
// stalled scripted server from hanging the test.
struct Connection {
  TMysqlClient client;
  bool ok = false;
  void Open(int port, const std::string& user = "u", const std::string& password = "pw",
            const std::string& database = "") {
    client.SetConnectTimeout(5);
    ok = client.RealConnect("127.0.0.1", user, password, database, port, "", true, 0);
  }
};

// The password part of a 4.1 authentication packet (after the user name).
std::string PasswordPart(const std::string& auth, const std::string& user) {
  // The 4.1 header is 32 bytes, and the user name is followed by one NUL. Everything after that is
  // the password answer plus the fields that follow it.
  return auth.substr(32 + user.size() + 1);
}

TEST(Handshake, ProtocolVersionNineIsAccepted) {
  FakeServer server;
  GreetingSpec g;
  g.protocol = 9;
  // The script replies with sequence numbers 0 and 2, so the login packet the client sends must
  // carry 1.
  server.SendPacket(0, Greeting(g)).ReadPacket().SendPacket(2, testsupport::OkPayload()).Start();
  Connection c;
  c.Open(server.port());
  EXPECT_TRUE(c.ok) << c.client.ErrorMessage();
  EXPECT_EQ(c.client.ServerVersion(), g.version);
  EXPECT_EQ(c.client.ThreadId(), 42u);
}

TEST(Handshake, OtherProtocolVersionsFailWith2007) {
  // Versions both above and below 10 fail with CR_VERSION_ERROR, and the client is left
  // disconnected.
  for (int version : {11, 8}) {
    FakeServer server;
    GreetingSpec g;
    g.protocol = version;
    server.SendPacket(0, Greeting(g)).Start();
    Connection c;
    c.Open(server.port());
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.client.ErrorNumber(), CR_VERSION_ERROR);
    EXPECT_EQ(c.client.ErrorMessage(),
              "Protocol mismatch. Server Version = " + std::to_string(version) + " Client Version = 10");
    EXPECT_FALSE(c.client.Connected());
  }
}

TEST(Handshake, GreetingWithoutSecondScrambleUsesTheOldScheme) {
  FakeServer server;
  GreetingSpec g;
  // Without the second scramble part, the client falls back to the old scheme over the first eight
  // bytes. PasswordPart then holds the old answer and two zero bytes, and the greeting does not
  // report CLIENT_SECURE_CONNECTION.
  g.withSecondScramble = false;
  server.SendPacket(0, Greeting(g)).ReadPacket().SendPacket(2, testsupport::OkPayload()).Start();
  Connection c;
  c.Open(server.port(), "user", "secret");
  ASSERT_TRUE(c.ok) << c.client.ErrorMessage();
  const std::string auth = server.Received().at(0);
  EXPECT_EQ(PasswordPart(auth, "user"), OldScramble("abcdefgh", "secret") + std::string(2, '\0'));
  EXPECT_FALSE(c.client.ServerCapabilities() & CLIENT_SECURE_CONNECTION);
}

TEST(Handshake, FourOneZeroServerGetsTheTwoStageReply) {
  FakeServer server;
  GreetingSpec g;
  g.version = "4.1.0-alpha";
  // The stage packet is 24 bytes: 'S', then byte i set to i*7.
  std::string stage(24, '\0');
  stage[0] = 'S';
  for (int i = 1; i < 24; ++i) stage[i] = static_cast<char>(i * 7);
  server.SendPacket(0, Greeting(g))
      .ReadPacket()
      .SendPacket(2, stage)
      .ReadPacket()
      .SendPacket(4, testsupport::OkPayload())
      .Start();
  Connection c;
  c.Open(server.port(), "user", "secret");
  ASSERT_TRUE(c.ok) << c.client.ErrorMessage();
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 2u);
  // The 4.1.0 login carries eight 'x' in place of the answer. Only the second packet, sent after
  // the stage challenge, carries the 20-byte answer.
  EXPECT_EQ(PasswordPart(received[0], "user"), std::string(8, 'x') + std::string(2, '\0'));
  const auto expected = SecondStageAnswer(stage, "secret");
  EXPECT_EQ(received[1], std::string(reinterpret_cast<const char*>(expected.data()), 20));
}

TEST(Handshake, LongUserAndDatabaseNamesAreCut) {
  FakeServer server;
  server.SendPacket(0, Greeting(GreetingSpec{})).ReadPacket().SendPacket(2, testsupport::OkPayload()).Start();
  Connection c;
  c.Open(server.port(), std::string(40, 'u'), "", std::string(80, 'd'));
  ASSERT_TRUE(c.ok) << c.client.ErrorMessage();
  const std::string auth = server.Received().at(0);
  // Forty user bytes are cut to 32 and eighty database bytes to 64. The empty password adds one
  // zero byte between them.
  EXPECT_EQ(auth.substr(32), std::string(32, 'u') + '\0' + '\0' + std::string(64, 'd') + '\0');
  EXPECT_TRUE(c.client.ClientFlags() & CLIENT_CONNECT_WITH_DB);
}

TEST(Handshake, NoPasswordNoDatabaseEndsWithThreeZeros) {
  FakeServer server;
  server.SendPacket(0, Greeting(GreetingSpec{})).ReadPacket().SendPacket(2, testsupport::OkPayload()).Start();
  Connection c;
  c.Open(server.port(), "me", "");
  ASSERT_TRUE(c.ok);
  // The user's NUL, the empty password byte and the empty-database NUL give the three zeros.
  EXPECT_EQ(server.Received().at(0).substr(32), std::string("me") + std::string(3, '\0'));
}

struct BrokenReply {
  const char* name;
  std::string bytes;  // what the server sends after reading the authentication packet
  int error;
};

class HandshakeBrokenReply : public ::testing::TestWithParam<BrokenReply> {};

TEST_P(HandshakeBrokenReply, FailsCleanlyAndCloses) {
  FakeServer server;
  // After the broken bytes, the server closes the connection. The client must report the listed
  // error and not stay connected.
  server.SendPacket(0, Greeting(GreetingSpec{})).ReadPacket().Send(GetParam().bytes).CloseConnection().Start();
  Connection c;
  c.Open(server.port());
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.client.ErrorNumber(), GetParam().error) << c.client.ErrorMessage();
  EXPECT_FALSE(c.client.Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HandshakeBrokenReply,
    ::testing::Values(
        BrokenReply{"WrongSequenceNumber", testsupport::Frame(3, testsupport::OkPayload()), CR_SERVER_LOST},
        BrokenReply{"TruncatedHeader", std::string("\x07\x00", 2), CR_SERVER_LOST},
        BrokenReply{"TruncatedPayload", std::string("\x07\x00\x00\x02\x00\x00", 6), CR_SERVER_LOST},
        BrokenReply{"EmptyPacket", testsupport::Frame(2, ""), CR_SERVER_LOST},
        BrokenReply{"OversizePacket", std::string("\xff\xff\xff\x02", 4) + std::string(100, 'a'),
                    CR_NET_PACKET_TOO_LARGE},
        BrokenReply{"ShortErrorPacket", testsupport::Frame(2, std::string("\xff\x15\x04", 3)), CR_UNKNOWN_ERROR},
        BrokenReply{"ErrorWithSqlState",
                    testsupport::Frame(2, std::string("\xff\x15\x04#28000Access denied", 22)), 1045},
        BrokenReply{"ErrorMarkerWithoutState", testsupport::Frame(2, std::string("\xff\x15\x04#28", 6)), 1045}),
    [](const auto& info) { return info.param.name; });

TEST(Handshake, ServerErrorTextStartsAfterTheSqlState) {
  FakeServer server;
  server.SendPacket(0, Greeting(GreetingSpec{}))
      .ReadPacket()
      .SendPacket(2, std::string("\xff\x15\x04#28000Access denied", 22))
      .Start();
  Connection c;
  c.Open(server.port());
  EXPECT_EQ(c.client.ErrorNumber(), 1045);
  // The message drops the '#' marker and the five-character state "28000".
  EXPECT_EQ(c.client.ErrorMessage(), "Access denied");
}

TEST(Handshake, TruncatedGreetingsFailWithoutReadingPastThePacket) {
  const std::string full = Greeting(GreetingSpec{});
  // Cut inside the version, the thread id and the first scramble part.
  for (std::size_t length : {1u, 5u, 22u, 25u, 30u}) {
    FakeServer server;
    server.SendPacket(0, full.substr(0, length)).Start();
    Connection c;
    c.Open(server.port());
    EXPECT_FALSE(c.ok) << length;
    EXPECT_EQ(c.client.ErrorNumber(), CR_SERVER_HANDSHAKE_ERR) << length;
    EXPECT_EQ(c.client.ErrorMessage(), "Error in server handshake");
  }
}

TEST(Handshake, OldSchemeRequestIsAnswered) {
  FakeServer server;
  server.SendPacket(0, Greeting(GreetingSpec{}))
      .ReadPacket()
      .SendPacket(2, std::string("\xfe", 1))
      .ReadPacket()
      .SendPacket(4, testsupport::OkPayload())
      .Start();
  Connection c;
  c.Open(server.port(), "user", "secret");
  ASSERT_TRUE(c.ok) << c.client.ErrorMessage();
  // The old-scheme answer is the client's second packet, after the login packet.
  EXPECT_EQ(server.Received().at(1), OldScramble("abcdefgh", "secret") + '\0');
}

}  // namespace
