// Which listing statement the connection sends, by server version: only a scripted
// server can claim to be an old one.
#include <gtest/gtest.h>

#include "fake_server.h"
#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"

namespace {

TEST(TableListingFakeServer, OldServersGetShowTables) {
  const struct {
    const char* version;
    const char* statement;
  } cases[] = {
      {"5.0.1-log", "SHOW TABLES"},
      {"5.0.2", "SHOW FULL TABLES"},
  };
  for (const auto& c : cases) {
    testsupport::FakeServer server;
    testsupport::GreetingSpec greeting;
    greeting.version = c.version;
    server.SendPacket(0, testsupport::Greeting(greeting))
        .ReadPacket()  // authentication
        .SendPacket(2, testsupport::OkPayload())
        .ReadPacket()  // the ping before every statement
        .SendPacket(1, testsupport::OkPayload())
        .ReadPacket()  // the listing
        .CloseConnection()
        .Start();

    TStringList params;
    params.Add("Host=127.0.0.1");
    params.Add("Port=" + std::to_string(server.port()));
    params.Add("UID=u");
    params.Add("PWD=p");
    params.Add("TIMEOUT=5");
    TNativeConnect connection(0);
    connection.LoadParams(params);
    TStringList names;
    EXPECT_THROW(connection.GetTableNames(names), EmySQLException) << c.version;

    const auto received = server.Received();
    ASSERT_EQ(received.size(), 3u) << c.version;
    EXPECT_EQ(received[2], std::string("\x03") + c.statement) << c.version;
  }
}

}  // namespace
