// Connecting to the private MariaDB: each account kind, compression, SSL.
#include <gtest/gtest.h>

#include "mysql/client/client_errors.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "test_server.h"

namespace {

// A session status variable as the server sees this connection.
std::string SessionStatus(TMysqlClient& client, const std::string& name) {
  bool ok = false;
  auto result = client.Query("SHOW SESSION STATUS LIKE '" + name + "'", true, ok);
  if (!ok || !result || result->RowCount() != 1) return "<none>";
  return result->ValueAt(1) ? result->ValueAt(1) : "<null>";
}

bool Connect(TMysqlClient& client, const testsupport::TestServer& srv, const std::string& user,
             const std::string& password, const std::string& database = "") {
  // Compression is not set here; tests that care about it set it before calling.
  client.SetConnectTimeout(10);
  return client.RealConnect(srv.host, user, password, database, srv.port, "", true, 0);
}

TEST(ConnectServer, PlainNativePassword) {
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient client;
  client.SetCompress(false);
  ASSERT_TRUE(Connect(client, *srv, srv->user, srv->password)) << client.ErrorMessage();
  // MariaDB 10.x reports its version behind a "5.5.5-" prefix.
  EXPECT_EQ(client.ServerVersion().rfind("5.5.5-10.", 0), 0u) << client.ServerVersion();
  EXPECT_GT(client.ThreadId(), 0u);
  // The native-password challenge is 20 bytes long.
  EXPECT_EQ(client.Scramble().size(), 20u);
  EXPECT_FALSE(client.Compressed());
  EXPECT_FALSE(client.UsingSsl());
  EXPECT_TRUE(client.Ping());
  // The server's view of the session must agree with the client's: no compression and no cipher.
  EXPECT_EQ(SessionStatus(client, "Compression"), "OFF");
  EXPECT_EQ(SessionStatus(client, "Ssl_cipher"), "");
  // Closing also clears the server details kept from the handshake.
  client.Close();
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(client.ServerVersion(), "");
}

TEST(ConnectServer, CompressionWhenWantedAndOffered) {
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient client;
  client.SetCompress(true);
  ASSERT_TRUE(Connect(client, *srv, srv->user, srv->password)) << client.ErrorMessage();
  EXPECT_TRUE(client.Compressed());
  // The negotiated client flags keep CLIENT_COMPRESS only when compression is actually in use.
  EXPECT_TRUE(client.ClientFlags() & CLIENT_COMPRESS);
  // Replies only parse when both sides frame compressed packets.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(client.Ping()) << client.ErrorMessage();
  // The server's session status confirms compression from its side.
  EXPECT_EQ(SessionStatus(client, "Compression"), "ON");
}

TEST(ConnectServer, WrongPasswordIsTheServers1045) {
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient client;
  EXPECT_FALSE(Connect(client, *srv, srv->user, "wrong"));
  EXPECT_EQ(client.ErrorNumber(), 1045);
  // The server's message is passed on unchanged, including the host the server saw the connection
  // come from.
  EXPECT_EQ(client.ErrorMessage(), "Access denied for user '" + srv->user + "'@'127.0.0.1' (using password: YES)");
  EXPECT_FALSE(client.Connected());
}

TEST(ConnectServer, OldPasswordAccountThroughTheOldSchemeRequest) {
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient client;
  // This account logs in through the old single-byte password-scheme request.
  ASSERT_TRUE(Connect(client, *srv, srv->oldUser, srv->oldPassword)) << client.ErrorMessage();
  EXPECT_TRUE(client.Ping());
  TMysqlClient wrong;
  EXPECT_FALSE(Connect(wrong, *srv, srv->oldUser, "nope"));
  EXPECT_EQ(wrong.ErrorNumber(), 1045);
}

TEST(ConnectServer, EmptyPasswordAccount) {
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient client;
  // An empty password must still complete the login.
  ASSERT_TRUE(Connect(client, *srv, srv->emptyUser, "")) << client.ErrorMessage();
  EXPECT_TRUE(client.Ping());
}

TEST(ConnectServer, DatabaseGivenAtConnect) {
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient client;
  ASSERT_TRUE(Connect(client, *srv, srv->user, srv->password, srv->database)) << client.ErrorMessage();
  // The database travels in the login packet, which CLIENT_CONNECT_WITH_DB in the flags shows.
  EXPECT_TRUE(client.ClientFlags() & CLIENT_CONNECT_WITH_DB);
  EXPECT_EQ(client.Database(), srv->database);
  bool ok = false;
  auto current = client.Query("SELECT DATABASE()", true, ok);
  // Asserted first because ValueAt can return null.
  ASSERT_TRUE(current && current->ValueAt(0));
  EXPECT_EQ(current->ValueAt(0), srv->database);
  TMysqlClient missing;
  EXPECT_FALSE(Connect(missing, *srv, srv->user, srv->password, "no_such_db"));
  EXPECT_EQ(missing.ErrorNumber(), 1049);  // unknown database
}

TEST(ConnectServer, SslAccountNeedsSsl) {
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient plain;
  // The account needs SSL, so the server refuses the plain login with 1045 even though the
  // password is right.
  EXPECT_FALSE(Connect(plain, *srv, srv->sslUser, srv->sslPassword));
  EXPECT_EQ(plain.ErrorNumber(), 1045);

  TMysqlClient secure;
  secure.SetUseSsl(true);
  secure.SetSslCa(srv->sslCa);
  ASSERT_TRUE(Connect(secure, *srv, srv->sslUser, srv->sslPassword)) << secure.ErrorMessage();
  EXPECT_TRUE(secure.UsingSsl());
  EXPECT_FALSE(secure.SslCipher().empty());
  // The cipher the client negotiated must be the one the server reports.
  EXPECT_EQ(SessionStatus(secure, "Ssl_cipher"), secure.SslCipher());
}

TEST(ConnectServer, SslWithClientCertificateAndCompression) {
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient client;
  client.SetUseSsl(true);
  client.SetCompress(true);
  client.SetSslCa(srv->sslCa);
  client.SetSslCert(srv->sslCert);
  client.SetSslKey(srv->sslKey);
  ASSERT_TRUE(Connect(client, *srv, srv->user, srv->password)) << client.ErrorMessage();
  EXPECT_TRUE(client.UsingSsl());
  EXPECT_TRUE(client.Compressed());
  EXPECT_EQ(SessionStatus(client, "Compression"), "ON");
  EXPECT_EQ(SessionStatus(client, "Ssl_cipher"), client.SslCipher());
}

TEST(ConnectServer, UnreadableCertificateFailsTheSslSwitch) {
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient client;
  client.SetUseSsl(true);
  client.SetSslCert("/nonexistent/cert.pem");
  EXPECT_FALSE(Connect(client, *srv, srv->user, srv->password));
  // The message starts with "OpenSSL: " and ends with the two characters backslash and n (the C++
  // literal "\\n"), not with a newline.
  EXPECT_EQ(client.ErrorMessage().rfind("OpenSSL: ", 0), 0u) << client.ErrorMessage();
  EXPECT_EQ(client.ErrorMessage().substr(client.ErrorMessage().size() - 2), "\\n");
  // The failed SSL switch leaves no open connection.
  EXPECT_FALSE(client.Connected());
}

}  // namespace
