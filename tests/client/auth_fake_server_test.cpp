// Authentication and TLS against a scripted server: caching_sha2_password (as MySQL 8.4
// and 9.x ask for it), switches to plugins this client does not know, packets out of
// place, and certificates that must be refused before anything is sent.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <memory>

#include "fake_server.h"
#include "mysql/client/client_errors.h"
#include "mysql/client/handshake.h"
#include "mysql/client/mysql_client.h"
#include "plugin_greeting.h"
#include "sha2_auth_helpers.h"

using testsupport::FakeServer;
using namespace authtest;

namespace {

// The 20-character nonce that every scripted greeting offers. Both the SHA2 helpers and the XOR
// below read it.
const std::string kNonce = "0123456789ABCDEFGHIJ";
const std::string kPassword = "sha2pass";

// The scramble is computed by the test helpers, not by the client, so the fast-path check compares
// the client's answer against an independent result.
std::string ExpectedScramble() { return IndependentSha2Scramble(kNonce, kPassword); }

// Builds what the client must encrypt with the server's RSA key: the password plus its terminating
// NUL, each byte XORed with the nonce byte at the same index modulo the nonce length. Here the
// text is 9 bytes ("sha2pass" and the NUL), so it uses nonce bytes 0 to 8 and never wraps.
std::string PasswordXorNonce() {
  std::string text = kPassword + '\0';
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(text[i] ^ kNonce[i % kNonce.size()]);
  return text;
}

// The plugin part of a login packet: answer length, answer, plugin name (no database).
std::string PluginPart(const std::string& login, const std::string& user) {
  // Skips the 32-byte fixed start of the login and then the user name with its NUL. For user "u"
  // the plugin part starts at offset 34.
  return login.substr(32 + user.size() + 1);
}

bool Connect(TMysqlClient& client, int port, const std::string& password = kPassword) {
  client.SetConnectTimeout(5);
  client.SetCompress(false);
  return client.RealConnect("127.0.0.1", "u", password, "", port, "", true, 0);
}

// Sequence numbers follow the exchange. The greeting is 0 and the client's login takes 1, so the
// server's replies are 2 and 3. "\x01\x03" is the status that one of the refused cases calls the
// fast-path status; after it only the OK follows.
TEST(CachingSha2Server, FastPath) {
  FakeServer server;
  server.SendPacket(0, PluginGreeting("caching_sha2_password", kNonce))
      .ReadPacket()
      .SendPacket(2, "\x01\x03")
      .SendPacket(3, OkPacket())
      .Start();
  TMysqlClient client;
  ASSERT_TRUE(Connect(client, server.port())) << client.ErrorMessage();
  EXPECT_EQ(client.AuthPlugin(), "caching_sha2_password");
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1u);
  // The expected plugin part is the length byte 0x20 (32), then the 32-byte scramble, then the
  // plugin name with its NUL.
  EXPECT_EQ(PluginPart(received[0], "u"), std::string(1, '\x20') + ExpectedScramble() + "caching_sha2_password" + '\0');
  // Byte 2 belongs to the little-endian capability flags that open the login packet; bit 0x08 of
  // that byte is the flag the message names.
  EXPECT_TRUE(static_cast<unsigned char>(received[0][2]) & 0x08) << "plugin authentication announced";
}

// Here the TLS request takes sequence 1 and the login takes 2, so the server's "\x01\x04", the
// client's password and the OK take 3, 4 and 5.
TEST(CachingSha2Server, FullAuthenticationOverTlsSendsThePassword) {
  FakeServer server;
  server.SendPacket(0, PluginGreeting("caching_sha2_password", kNonce, kModernCapabilities | CLIENT_SSL))
      .ReadPacket()  // the TLS request
      .StartTls()
      .ReadPacket()  // the login
      .SendPacket(3, "\x01\x04")
      .ReadPacket()
      .SendPacket(5, OkPacket())
      .Start();
  TMysqlClient client;
  client.SetUseSsl(true);
  ASSERT_TRUE(Connect(client, server.port())) << client.ErrorMessage();
  EXPECT_TRUE(client.UsingSsl());
  const auto received = server.Received();
  // Three packets arrive: the 32-byte TLS request, the login and the password. Inside TLS the
  // password goes as plain text with its NUL.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].size(), 32u);
  EXPECT_EQ(received[2], kPassword + '\0');
}

TEST(CachingSha2Server, FullAuthenticationWithoutTlsUsesTheServersRsaKey) {
  const RsaKeyPair rsa;
  FakeServer server;
  // Without TLS the client asks for the key with the single byte 0x02 (sequence 3). The key comes
  // back behind a 0x01 byte (sequence 4), and the encrypted password follows (sequence 5).
  server.SendPacket(0, PluginGreeting("caching_sha2_password", kNonce))
      .ReadPacket()
      .SendPacket(2, "\x01\x04")
      .ReadPacket()  // the key request
      .SendPacket(4, "\x01" + rsa.PublicPem())
      .ReadPacket()  // the encrypted password
      .SendPacket(6, OkPacket())
      .Start();
  TMysqlClient client;
  ASSERT_TRUE(Connect(client, server.port())) << client.ErrorMessage();
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[1], "\x02");
  // An RSA ciphertext is as long as the key's modulus. Decrypting it must give back
  // PasswordXorNonce, not the password itself.
  EXPECT_EQ(received[2].size(), 256u);
  EXPECT_EQ(received[2].find(kPassword), std::string::npos) << "never in clear";
  EXPECT_EQ(rsa.Decrypt(received[2]), PasswordXorNonce());
}

TEST(CachingSha2Server, PublicKeyFileSparesTheRequest) {
  const RsaKeyPair rsa;
  const std::string file = testing::TempDir() + "server_public_key.pem";
  {
    // The file is written in its own scope, so the unique_ptr closes it, and the PEM is flushed,
    // before the client reads it.
    std::unique_ptr<FILE, decltype(&fclose)> out(fopen(file.c_str(), "w"), fclose);
    const std::string pem = rsa.PublicPem();
    fwrite(pem.data(), 1, pem.size(), out.get());
  }
  FakeServer server;
  // With the key taken from the file, the script has no key request: the client's second packet
  // (sequence 3) is already the encrypted password.
  server.SendPacket(0, PluginGreeting("caching_sha2_password", kNonce))
      .ReadPacket()
      .SendPacket(2, "\x01\x04")
      .ReadPacket()
      .SendPacket(4, OkPacket())
      .Start();
  TMysqlClient client;
  client.SetServerPublicKeyFile(file);
  ASSERT_TRUE(Connect(client, server.port())) << client.ErrorMessage();
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(rsa.Decrypt(received[1]), PasswordXorNonce());
  std::remove(file.c_str());

  // The second half uses a key file that cannot be opened. The other server's script ends after
  // the greeting, and the test checks only that the failure is reported as a plugin error.
  TMysqlClient missing;
  missing.SetServerPublicKeyFile("/nonexistent/key.pem");
  FakeServer other;
  other.SendPacket(0, PluginGreeting("caching_sha2_password", kNonce)).Start();
  EXPECT_FALSE(Connect(missing, other.port()));
  EXPECT_EQ(missing.ErrorNumber(), CR_AUTH_PLUGIN_ERR);
}

// Each script ends in something a client must refuse; nothing more may be sent after it.
TEST(AuthFakeServer, RefusedReplies) {
  struct Case {
    const char* name;
    std::string greeting;
    std::vector<std::string> replies;  // after the login, sequence numbers from 2
    int answered;                      // how many of them the client answers
    int error;
    // Text that the client's error message must contain.
    std::string inMessage;
  } cases[] = {
      {"key request answered with garbage",
       PluginGreeting("caching_sha2_password", kNonce),
       {"\x01\x04", "\x01garbage, not a key"},
       1,
       CR_AUTH_PLUGIN_ERR,
       "public key"},
      {"switch to an unknown plugin",
       PluginGreeting("mysql_native_password", kNonce),
       {SwitchRequest("authentication_kerberos_client", kNonce + '\0')},
       0,
       CR_AUTH_PLUGIN_CANNOT_LOAD,
       "'authentication_kerberos_client'"},
      {"more data for the native plugin",
       PluginGreeting("mysql_native_password", kNonce),
       {"\x01\x04"},
       0,
       CR_MALFORMED_PACKET,
       "more-data"},
      {"more data after the fast-path status",
       PluginGreeting("caching_sha2_password", kNonce),
       {"\x01\x03", "\x01\x03"},
       0,
       CR_MALFORMED_PACKET,
       "expected the end of authentication"},
      {"a result header instead of OK",
       PluginGreeting("mysql_native_password", kNonce),
       {std::string("\x01", 1)},
       0,
       CR_MALFORMED_PACKET,
       "more-data"},
      {"a row of text instead of OK",
       PluginGreeting("mysql_native_password", kNonce),
       {"\x03" "def"},
       0,
       CR_MALFORMED_PACKET,
       "unexpected reply"},
      {"clear password asked over plain TCP",
       PluginGreeting("mysql_native_password", kNonce),
       {SwitchRequest("mysql_clear_password", "")},
       0,
       CR_AUTH_PLUGIN_CANNOT_LOAD,
       "mysql_clear_password"},
  };
  // Each case gets a fresh server, whose script interleaves the case's replies with reads of the
  // client's answers.
  for (const auto& c : cases) {
    FakeServer server;
    server.SendPacket(0, c.greeting).ReadPacket();
    // Sequence numbers run on from the login (1): each server reply takes one, and each client
    // answer the script waits for takes the next. In the key-garbage case the reply is 2, the
    // client's key request 3 and the garbage 4.
    std::uint8_t sequence = 2;
    for (std::size_t i = 0; i < c.replies.size(); ++i) {
      server.SendPacket(sequence++, c.replies[i]);
      if (static_cast<int>(i) < c.answered) {
        server.ReadPacket();
        ++sequence;
      }
    }
    // This trailing read is reached only if the client sends something after refusing. The size
    // check below counts what actually arrived.
    server.ReadPacket();  // must get nothing
    server.Start();
    TMysqlClient client;
    EXPECT_FALSE(Connect(client, server.port())) << c.name;
    EXPECT_EQ(client.ErrorNumber(), c.error) << c.name << ": " << client.ErrorMessage();
    EXPECT_NE(client.ErrorMessage().find(c.inMessage), std::string::npos) << c.name << ": " << client.ErrorMessage();
    EXPECT_FALSE(client.Connected()) << c.name;
    // The login plus one packet per answered reply, so the key-garbage case expects 2.
    EXPECT_EQ(server.Received().size(), 1u + c.answered) << c.name << ": the client answered after refusing";
  }
}

TEST(AuthFakeServer, ChallengeCutShortGetsNoLogin) {
  FakeServer server;
  // The nonce is eight letters followed by twelve zero bytes. The client must refuse it before
  // writing its login, so the server receives nothing.
  server.SendPacket(0, PluginGreeting("mysql_native_password", "abcdefgh" + std::string(12, '\0')))
      .ReadPacket()
      .Start();
  TMysqlClient client;
  EXPECT_FALSE(Connect(client, server.port(), "pw"));
  EXPECT_EQ(client.ErrorNumber(), CR_MALFORMED_PACKET) << client.ErrorMessage();
  EXPECT_TRUE(server.Received().empty());
}

// Before plugins: any reply but OK, an error or the old-password request used to count
// as a successful login.
TEST(AuthFakeServer, OldServersNeedAnOkToo) {
  testsupport::GreetingSpec g;
  // Three replies that are neither OK, nor an error, nor the single-byte old-password request: a
  // text row, 0xFE followed by two more bytes, and a lone 0x01.
  for (const std::string& reply : {std::string("\x03" "abc"), std::string("\xFE\x01\x02", 3), std::string("\x01", 1)}) {
    FakeServer server;
    server.SendPacket(0, Greeting(g)).ReadPacket().SendPacket(2, reply).Start();
    TMysqlClient client;
    // The first byte is printed as a number, so a failure shows which of the three replies was
    // accepted.
    EXPECT_FALSE(Connect(client, server.port(), "pw")) << "reply starting " << int(static_cast<unsigned char>(reply[0]));
    EXPECT_NE(client.ErrorNumber(), 0);
    EXPECT_FALSE(client.Connected());
  }
}

// --- Certificates, against a scripted server presenting the test CA's certificate for
// another host name (scripts/test-server makes it). ---

const char* Env(const char* name) {
  // An unset variable and an empty one both give nullptr, so either one makes the certificate test
  // skip.
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

TEST(TlsFakeServer, CertificateForAnotherHostIsRefusedWhenNamesAreChecked) {
  const char* ca = Env("TEST_MYSQL_SSL_CA");
  const char* cert = Env("TEST_MYSQL_SSL_OTHER_HOST_CERT");
  const char* key = Env("TEST_MYSQL_SSL_OTHER_HOST_KEY");
  if (!ca || !cert || !key) GTEST_SKIP() << "no test certificates (scripts/test-server makes them)";
  // The same certificate is tried with and without the host-name check. Only the check is allowed
  // to turn it down.
  for (const bool checkName : {true, false}) {
    FakeServer server;
    server.SendPacket(0, PluginGreeting("mysql_native_password", kNonce, kModernCapabilities | CLIENT_SSL))
        .ReadPacket()
        .StartTls(cert, key)
        .ReadPacket()
        .SendPacket(3, OkPacket())
        .Start();
    TMysqlClient client;
    client.SetUseSsl(true);
    client.SetSslCa(ca);
    client.SetSslVerifyServerCert(checkName);
    const bool connected = Connect(client, server.port(), "pw");
    if (checkName) {
      EXPECT_FALSE(connected);
      EXPECT_EQ(client.ErrorNumber(), CR_SSL_CONNECTION_ERROR);
      EXPECT_NE(client.ErrorMessage().find("certificate verify failed"), std::string::npos) << client.ErrorMessage();
      EXPECT_NE(client.ErrorMessage().find("mismatch"), std::string::npos) << client.ErrorMessage();
      // One packet means only the TLS request arrived: the client dropped the connection during
      // the TLS handshake, before sending its login.
      EXPECT_EQ(server.Received().size(), 1u) << "no login after a refused certificate";
    } else {
      // Without the name check only the chain is verified, and the test CA signed this
      // certificate.
      EXPECT_TRUE(connected) << "the CA signed it: " << client.ErrorMessage();
    }
  }
}

TEST(TlsFakeServer, UnverifiedCertificateWithoutCaStillConnects) {
  // Without a CA nothing is checked (as before): a self-signed certificate passes.
  FakeServer server;
  server.SendPacket(0, PluginGreeting("mysql_native_password", kNonce, kModernCapabilities | CLIENT_SSL))
      .ReadPacket()
      .StartTls()
      .ReadPacket()
      .SendPacket(3, OkPacket())
      .Start();
  // No SetSslCa here: the client is expected to accept whatever certificate the server presents.
  TMysqlClient client;
  client.SetUseSsl(true);
  ASSERT_TRUE(Connect(client, server.port(), "pw")) << client.ErrorMessage();
  EXPECT_TRUE(client.UsingSsl());
}

TEST(TlsFakeServer, ServersBelowTls12AreRefused) {
  // TLS1_VERSION and TLS1_1_VERSION are OpenSSL's constants for TLS 1.0 and 1.1. The server's
  // handshake is limited to each of them in turn.
  for (const int version : {TLS1_VERSION, TLS1_1_VERSION}) {
    FakeServer server;
    server.SendPacket(0, PluginGreeting("mysql_native_password", kNonce, kModernCapabilities | CLIENT_SSL))
        .ReadPacket()
        .StartTls("", "", version)
        .ReadPacket()
        .SendPacket(3, OkPacket())
        .Start();
    TMysqlClient client;
    client.SetUseSsl(true);
    EXPECT_FALSE(Connect(client, server.port(), "pw")) << version;
    EXPECT_EQ(client.ErrorNumber(), CR_SSL_CONNECTION_ERROR) << client.ErrorMessage();
    // As with a refused certificate, only the TLS request may reach the server.
    EXPECT_EQ(server.Received().size(), 1u) << "no login over an outdated protocol";
  }
}

}  // namespace
