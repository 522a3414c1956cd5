// Today's accounts and verified TLS against the private MariaDB: ed25519, a native
// password reached through switch requests, the old scheme, and certificates checked
// against the test CA, a CA that signed nothing the server has, and the host's name.
#include <gtest/gtest.h>

#include <cstdlib>

#include "mysql/client/auth_plugins.h"
#include "mysql/client/handshake.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "test_server.h"

namespace {

// An unset variable gives "", which REQUIRE_ENV treats as missing. The password look-ups pass the
// value on as it is.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Skips when the test server script is older than these accounts.
#define REQUIRE_ENV(var, name)            \
  const std::string var = Env(name);      \
  if (var.empty()) GTEST_SKIP() << name << " not set (scripts/test-server sets it)"

// Turns compression off and selects the server's own database at connect.
bool Connect(TMysqlClient& client, const testsupport::TestServer& srv, const std::string& user,
             const std::string& password) {
  client.SetConnectTimeout(10);
  client.SetCompress(false);
  return client.RealConnect(srv.host, user, password, srv.database, srv.port, "", true, 0);
}

// Returns the text of one column of the first row. A failed or empty query gives a bracketed
// marker holding the client's error, and SQL NULL gives "<null>", so a mismatch is readable in the
// assertion message.
std::string Value(TMysqlClient& client, const std::string& sql, int column = 0) {
  bool ok = false;
  auto result = client.Query(sql, true, ok);
  if (!ok || !result || result->RowCount() == 0) return "<none: " + client.ErrorMessage() + ">";
  result->First();
  return result->ValueAt(column) ? result->ValueAt(column) : "<null>";
}

// Encodes in the standard base64 alphabet without "=" padding. Example: "ab" (0x61 0x62) emits 24
// and 22, then its last four bits 0010 are shifted to 001000 = 8, which gives "YWI".
std::string Base64NoPadding(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    // acc keeps shifting left and its old high bits fall off through unsigned wrap-around. Only
    // the low `bits` bits, never more than 13, are read.
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += digits[(acc >> bits) & 63];
    }
  }
  // Two or four leftover bits are padded with zeros on the right to make one last digit.
  if (bits > 0) out += digits[(acc << (6 - bits)) & 63];
  return out;
}

TEST(AuthServer, AccountsOfEachPlugin) {
  REQUIRE_TEST_SERVER(srv);
  REQUIRE_ENV(edUser, "TEST_MYSQL_ED25519_USER");
  REQUIRE_ENV(switchUser, "TEST_MYSQL_SWITCH_USER");
  const struct {
    std::string user, password, plugin;
  } cases[] = {
      {srv->user, srv->password, "mysql_native_password"},
      {edUser, Env("TEST_MYSQL_ED25519_PASSWORD"), "client_ed25519"},
      // ed25519 first, then the native password: the server switches twice.
      {switchUser, Env("TEST_MYSQL_SWITCH_PASSWORD"), "mysql_native_password"},
      {srv->oldUser, srv->oldPassword, ""},  // the old single-byte request, no plugin
  };
  // Every account is tried over plain TCP and again over TLS.
  for (const auto& c : cases) {
    for (const bool tls : {false, true}) {
      TMysqlClient client;
      client.SetUseSsl(tls);
      client.SetSslCa(srv->sslCa);
      ASSERT_TRUE(Connect(client, *srv, c.user, c.password)) << c.user << ": " << client.ErrorMessage();
      EXPECT_EQ(client.UsingSsl(), tls);
      // The old-scheme account has no plugin to compare.
      if (!c.plugin.empty()) {
        EXPECT_EQ(client.AuthPlugin(), c.plugin) << c.user;
      }
      // CURRENT_USER() names the matched account, and each test account is expected to be defined
      // for host '%'.
      EXPECT_EQ(Value(client, "SELECT CURRENT_USER()"), c.user + "@%");
      EXPECT_TRUE(client.Ping());

      TMysqlClient wrong;
      wrong.SetUseSsl(tls);
      // One extra character in the password must produce the server's access-denied error 1045,
      // not a failure on the client side.
      EXPECT_FALSE(Connect(wrong, *srv, c.user, c.password + "x")) << c.user;
      EXPECT_EQ(wrong.ErrorNumber(), 1045) << c.user << ": " << wrong.ErrorMessage();
    }
  }
}

TEST(AuthServer, Ed25519KeyIsTheOneTheServerStores) {
  REQUIRE_TEST_SERVER(srv);
  REQUIRE_ENV(edUser, "TEST_MYSQL_ED25519_USER");
  TMysqlClient client;
  ASSERT_TRUE(Connect(client, *srv, srv->user, srv->password)) << client.ErrorMessage();
  // Reads the stored key from the account's JSON privileges in mysql.global_priv.
  const std::string stored = Value(
      client, "SELECT JSON_VALUE(Priv, '$.authentication_string') FROM mysql.global_priv WHERE User = '" + edUser + "'");
  // The server keeps the ed25519 public key as unpadded base64, so the key the client derives from
  // the same password must encode to the same text.
  EXPECT_EQ(stored, Base64NoPadding(Ed25519PublicKey(Env("TEST_MYSQL_ED25519_PASSWORD"))));
}

TEST(VerifiedTls, TestCaAndTheHostsName) {
  REQUIRE_TEST_SERVER(srv);
  TMysqlClient client;
  client.SetUseSsl(true);
  client.SetSslCa(srv->sslCa);
  client.SetSslVerifyServerCert(true);
  ASSERT_TRUE(Connect(client, *srv, srv->user, srv->password)) << client.ErrorMessage();
  EXPECT_TRUE(client.UsingSsl());
  // Column 1 of the SHOW STATUS row holds the value; column 0 holds the variable name.
  const std::string version = Value(client, "SHOW SESSION STATUS LIKE 'Ssl_version'", 1);
  EXPECT_TRUE(version == "TLSv1.2" || version == "TLSv1.3") << version;
}

TEST(VerifiedTls, RefusedCertificatesSendNothing) {
  REQUIRE_TEST_SERVER(srv);
  REQUIRE_ENV(otherCa, "TEST_MYSQL_SSL_OTHER_CA");
  const struct {
    const char* name;
    std::string ca;
    std::string cipher;
    std::string reason;
  } cases[] = {
      {"a CA that did not sign the server's certificate", otherCa, "", "certificate verify failed"},
      {"a cipher list naming nothing usable", srv->sslCa, "NO-SUCH-CIPHER", "no cipher match"},
  };
  for (const auto& c : cases) {
    TMysqlClient admin;
    ASSERT_TRUE(Connect(admin, *srv, srv->user, srv->password)) << admin.ErrorMessage();
    // Read through a separate connection before each case, so the counter shows whether the
    // refused client's login reached the server.
    const long before = std::stol(Value(admin, "SHOW GLOBAL STATUS LIKE 'Access_denied_errors'", 1));

    TMysqlClient client;
    client.SetUseSsl(true);
    client.SetSslCa(c.ca);
    // Each case has exactly one thing wrong: either the CA or the cipher list.
    client.SetSslCipher(c.cipher);
    EXPECT_FALSE(Connect(client, *srv, srv->user, srv->password)) << c.name;
    EXPECT_EQ(client.ErrorNumber(), CR_SSL_CONNECTION_ERROR) << c.name;
    EXPECT_NE(client.ErrorMessage().find(c.reason), std::string::npos) << c.name << ": " << client.ErrorMessage();
    EXPECT_FALSE(client.Connected());
    // No login reached the server: it counted no failed attempt.
    EXPECT_EQ(std::stol(Value(admin, "SHOW GLOBAL STATUS LIKE 'Access_denied_errors'", 1)), before) << c.name;
  }
}

}  // namespace
