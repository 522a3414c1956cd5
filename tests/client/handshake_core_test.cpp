// The handshake's decisions without a socket: flag choice, login packet bytes, the
// greeting's plugin fields and every transition of the authentication exchange.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "mysql/client/auth_plugins.h"
#include "mysql/client/client_flags.h"
#include "mysql/client/handshake.h"
#include "mysql/client/password_scramble.h"
#include "mysql/client/wire_format.h"
#include "plugin_greeting.h"
#include "sha2_auth_helpers.h"

using namespace authtest;

namespace {

// The 20-byte challenge used wherever a greeting would supply one. Schemes that use only the first
// eight bytes are checked against "abcdefgh", its prefix.
const std::string kScramble = "abcdefghijklmnopqrst";

// Each int is narrowed to one char, so values above 127, such as 0xFE, become negative chars with
// the intended bit pattern.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Reads two hex digits per output byte. A trailing odd digit is dropped, and a non-hex pair makes
// std::stoi throw.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// --- Flag choice ---

TEST(ChooseClientFlags, Table) {
  // The first Case field holds flags the caller already asks for. The second holds the server's
  // capabilities. The three bools mean TLS wanted, compression wanted and a database named, as the
  // case names show. Masking 0x0820 off the server's offer takes TLS and compression away
  // together, so the other bits can be tested alone.
  const std::uint32_t mariadb = 0x000FFFFFu;  // 4.1, SSL, compression, plugins
  struct Case {
    const char* name;
    TFlagChoiceInput in;
    std::uint32_t flags;
    bool ssl;
  } cases[] = {
      {"pre-4.1 server: the 4.1 bits go", {0, 0x0000, false, false, false}, 0x2085, false},
      {"4.1 server without plugins", {0, 0xF7FF & ~0x0820u, false, false, false}, 0xE285, false},
      {"plugin authentication announced back", {0, mariadb & ~0x0820u, false, false, false}, 0xE285 | 0x80000, false},
      {"plugins need 4.1 authentication", {0, (mariadb & ~0x0820u) & ~0x8000u, false, false, false}, 0xE285, false},
      {"TLS kept when offered", {0, mariadb, true, false, false}, 0xE285 | 0x80000 | 0x0800, true},
      {"TLS dropped when not offered", {0, mariadb & ~0x0800u, true, false, false}, 0xE285 | 0x80000, false},
      {"compression when both want it", {0, mariadb, false, true, false}, 0xE285 | 0x80000 | 0x0020, false},
      {"compression asked by flag, not offered", {0x20, mariadb & ~0x20u, false, false, false}, 0xE285 | 0x80000, false},
      {"database named", {0, mariadb & ~0x0820u, false, false, true}, 0xE285 | 0x80000 | 0x0008, false},
      {"multi statements kept", {0x30000, mariadb & ~0x0820u, false, false, false}, 0xE285 | 0x80000 | 0x30000, false},
  };
  // Each case checks both the flag word sent back and whether TLS is to be started. The flag
  // 0x0800 appears in the expected word only when ssl is true.
  for (const auto& c : cases) {
    const TFlagChoice choice = ChooseClientFlags(c.in);
    // std::hex prints the wrong value in hex, so it can be read against the bit masks in the
    // table.
    EXPECT_EQ(choice.flags, c.flags) << c.name << std::hex << " got 0x" << choice.flags;
    EXPECT_EQ(choice.ssl, c.ssl) << c.name;
  }
}

// --- Login packet ---

TEST(LoginPacket, HeaderBytes) {
  // The 4.1 header is 32 bytes: four little-endian flag bytes (0x0008E285 gives 85 E2 08 00), four
  // bytes 00 00 00 01 for the maximum packet size, the character set (45) and 23 zero bytes.
  // Without the 4.1 flag, only two flag bytes and a three-byte zero size remain, five bytes in
  // all, and the character set is not written.
  EXPECT_EQ(LoginHeader(0x0008E285, 45), Bytes({0x85, 0xE2, 0x08, 0x00, 0, 0, 0, 1, 45}) + std::string(23, '\0'));
  EXPECT_EQ(LoginHeader(0x2085, 8), Bytes({0x85, 0x20, 0, 0, 0}));
}

TEST(LoginPacket, Table) {
  // All rows share these base flags, and header41 is their 32-byte header. The native answer is
  // the 20-byte SHA-1 scramble of "pw" over kScramble, kept as raw text for concatenation.
  const std::uint32_t plugin = 0xE285 | CLIENT_PLUGIN_AUTH;
  const std::string header41 = LoginHeader(plugin, 8);
  const TSha1Digest native = SecureScramble(kScramble, "pw");
  const std::string nativeText(reinterpret_cast<const char*>(native.data()), native.size());
  struct Case {
    const char* name;
    TLoginFields in;
    std::string expected;
  } cases[] = {
      {"plugin answer, database, plugin name",
       {plugin | CLIENT_CONNECT_WITH_DB, 0xF7FF, 8, false, "ana", "pw", kScramble, "cfdb", "mysql_native_password",
        nativeText},
       LoginHeader(plugin | CLIENT_CONNECT_WITH_DB, 8) + "ana" + '\0' + '\x14' + nativeText + "cfdb" + '\0' +
           "mysql_native_password" + '\0'},
      {"plugin without database: no database field",
       {plugin, 0xF7FF, 8, false, "ana", "", kScramble, "", "caching_sha2_password", ""},
       header41 + "ana" + '\0' + '\0' + "caching_sha2_password" + '\0'},
      {"no plugins, no password, no database: three zero bytes",
       {0xE285, 0xF7FF, 8, false, "user", "", kScramble, "", "", ""},
       LoginHeader(0xE285, 8) + "user" + std::string(3, '\0')},
      {"4.1.0 server: eight x",
       {0xE285, 0xF7FF, 8, true, "u", "pw", kScramble, "", "", ""},
       LoginHeader(0xE285, 8) + "u" + '\0' + "xxxxxxxx" + '\0' + '\0'},
      {"old server: old scramble",
       {0x2085, 0x0000, 8, false, "u", "pw", kScramble, "", "", ""},
       LoginHeader(0x2085, 8) + "u" + '\0' + OldScramble("abcdefgh", "pw") + '\0' + '\0'},
      {"long user and database are cut",
       {0xE285 | CLIENT_CONNECT_WITH_DB, 0xF7FF, 8, false, std::string(40, 'u'), "", kScramble, std::string(80, 'd'),
        "", ""},
       LoginHeader(0xE285 | CLIENT_CONNECT_WITH_DB, 8) + std::string(32, 'u') + '\0' + '\0' + std::string(64, 'd') +
           '\0'},
  };
  // Expected layouts, traced from the rows: the user, a NUL, then the answer. With plugin
  // authentication the answer is length-prefixed ('\x14' is 20). The database with its NUL is
  // added only when CLIENT_CONNECT_WITH_DB is set, and the plugin name with its NUL only under
  // CLIENT_PLUGIN_AUTH. The user is cut to 32 bytes and the database to 64.
  for (const auto& c : cases) EXPECT_EQ(BuildLoginPacket(c.in), c.expected) << c.name;
}

// --- Greeting ---

TEST(GreetingPlugin, ReadFromTodaysGreetingOnly) {
  // PluginGreeting builds a greeting that names the given plugin after the two scramble parts.
  // With the plugin flag set, the parser must return both the name and the full 20-byte scramble.
  const std::string modern = PluginGreeting("caching_sha2_password", kScramble);
  TServerGreeting g;
  ASSERT_TRUE(ParseGreeting(reinterpret_cast<const unsigned char*>(modern.data()), modern.size(), g));
  EXPECT_EQ(g.authPlugin, "caching_sha2_password");
  EXPECT_EQ(g.scramble, kScramble);
  EXPECT_TRUE(g.capabilities & CLIENT_PLUGIN_AUTH);

  // Without the capability the bytes after the scramble are not a plugin name.
  const std::string old = PluginGreeting("caching_sha2_password", kScramble, kModernCapabilities & ~CLIENT_PLUGIN_AUTH);
  ASSERT_TRUE(ParseGreeting(reinterpret_cast<const unsigned char*>(old.data()), old.size(), g));
  EXPECT_EQ(g.authPlugin, "");

  // A greeting cut right after the second scramble part has no name: no read past the end.
  const std::string cut = modern.substr(0, modern.size() - 22);
  ASSERT_TRUE(ParseGreeting(reinterpret_cast<const unsigned char*>(cut.data()), cut.size(), g));
  EXPECT_EQ(g.authPlugin, "");
}

// --- Authentication exchange ---

TAuthSettings Settings(const std::string& password, bool tls = false) {
  // Defaults to a 4.1 server with plugin authentication agreed. Tests clear secureConnection or
  // pluginAuth to check the paths that depend on them.
  TAuthSettings s;
  s.password = password;
  s.secureTransport = tls;
  s.secureConnection = true;
  s.pluginAuth = true;
  return s;
}

// Wraps one TAuthExchange started with kScramble as the challenge. Calling the object feeds one
// server packet and returns the step the client must take next: Send, Read, Done or Fail.
struct Exchange {
  TAuthExchange auth;
  Exchange(TAuthSettings s, const std::string& plugin = "mysql_native_password")
      : auth(std::move(s), plugin, kScramble) {}
  TAuthStep operator()(const std::string& packet) { return auth.OnServerPacket(packet); }
};

TEST(AuthExchange, OnlyAnOkPacketIsSuccess) {
  // Every non-OK reply must end in Fail with an error number and a message. None of these may be
  // taken for success.
  const std::string replies[] = {
      "",                                        // empty
      Bytes({0x03, 'd', 'e', 'f'}),              // a result header
      Bytes({0xFB, '/', 'e', 't', 'c'}),         // a local-file request
      Bytes({0xFE, 0, 0, 2, 0}),                 // an EOF packet (0xFE, 5 bytes, no name)
      Bytes({0x01, 0x03}),                       // more data for a plugin that asks none
      Bytes({0x7F}),
  };
  for (const auto& reply : replies) {
    Exchange e(Settings("pw"));
    const TAuthStep step = e(reply);
    // The 5-byte 0xFE packet is special: it is long enough to be parsed as a plugin switch, so it
    // fails as an unloadable plugin, not as a generic error.
    if (reply.size() == 5 && reply[0] == '\xFE') {
      // Read as a switch request to a plugin with an empty name.
      EXPECT_EQ(step.kind, TAuthStep::Fail);
      EXPECT_EQ(step.error, CR_AUTH_PLUGIN_CANNOT_LOAD);
      continue;
    }
    EXPECT_EQ(step.kind, TAuthStep::Fail) << "reply of " << reply.size() << " bytes";
    EXPECT_NE(step.error, 0);
    EXPECT_FALSE(step.message.empty());
  }
  // After Done the exchange accepts nothing more. A second OK fails, so a caller cannot mistake a
  // repeated packet for another login.
  Exchange ok(Settings("pw"));
  EXPECT_EQ(ok(OkPacket()).kind, TAuthStep::Done);
  EXPECT_EQ(ok(OkPacket()).kind, TAuthStep::Fail) << "nothing follows the end";
}

TEST(AuthExchange, InitialAnswerFollowsTheGreetingsPlugin) {
  Exchange native(Settings("pw"));
  EXPECT_EQ(native.auth.PluginName(), "mysql_native_password");
  const TSha1Digest d = SecureScramble(kScramble, "pw");
  EXPECT_EQ(native.auth.InitialAnswer(), std::string(reinterpret_cast<const char*>(d.data()), 20));
  Exchange sha2(Settings("sha2pass"), "caching_sha2_password");
  EXPECT_EQ(sha2.auth.PluginName(), "caching_sha2_password");
  EXPECT_EQ(sha2.auth.InitialAnswer(), CachingSha2Scramble(kScramble, "sha2pass"));
  // Plugins that need to ask first, or are unknown, start with the native answer.
  for (const char* plugin : {"client_ed25519", "mysql_clear_password", "dialog", ""}) {
    Exchange other(Settings("pw"), plugin);
    EXPECT_EQ(other.auth.PluginName(), "mysql_native_password") << plugin;
  }
  // An empty password gives an empty first answer. InitialFailure returning Done means nothing
  // stops the login packet from being sent.
  Exchange empty(Settings(""));
  EXPECT_EQ(empty.auth.InitialAnswer(), "");
  EXPECT_EQ(empty.auth.InitialFailure().kind, TAuthStep::Done);

  // A greeting whose challenge is cut short cannot be answered: nothing is to be sent.
  TAuthExchange shortChallenge(Settings("pw"), "mysql_native_password", "abcdefgh");
  EXPECT_EQ(shortChallenge.InitialFailure().kind, TAuthStep::Fail);
  EXPECT_EQ(shortChallenge.InitialFailure().error, CR_MALFORMED_PACKET);
}

TEST(AuthExchange, OldPasswordRequest) {
  Exchange e(Settings("oldpass"));
  // A lone 0xFE asks for the old scheme. The answer is the old scramble over the first eight
  // challenge bytes, NUL-terminated.
  TAuthStep step = e(Bytes({0xFE}));
  ASSERT_EQ(step.kind, TAuthStep::Send);
  EXPECT_EQ(step.bytes, OldScramble("abcdefgh", "oldpass") + '\0');
  // After the old answer, the only accepted reply is OK. A result header fails.
  EXPECT_EQ(e(Bytes({0x03, 'x'})).kind, TAuthStep::Fail) << "only OK after the old answer";

  // Without secureConnection, the request for the old scheme is refused outright.
  TAuthSettings plain = Settings("oldpass");
  plain.secureConnection = false;
  Exchange refused(plain);
  EXPECT_EQ(refused(Bytes({0xFE})).kind, TAuthStep::Fail);
}

TEST(AuthExchange, SwitchRequests) {
  // A switch request carries its own challenge. The new plugin's answer must use this one, not
  // kScramble.
  const std::string fresh = "ABCDEFGHIJKLMNOPQRST";
  {
    Exchange e(Settings("pw"), "caching_sha2_password");
    TAuthStep step = e(SwitchRequest("mysql_native_password", fresh + '\0'));
    ASSERT_EQ(step.kind, TAuthStep::Send) << step.message;
    const TSha1Digest d = SecureScramble(fresh, "pw");
    EXPECT_EQ(step.bytes, std::string(reinterpret_cast<const char*>(d.data()), 20));
    EXPECT_EQ(e.auth.PluginName(), "mysql_native_password");
    EXPECT_EQ(e(OkPacket()).kind, TAuthStep::Done);
  }
  {
    Exchange e(Settings("pw"));
    // A switch to the old scheme uses only the first eight bytes of the new challenge, "ABCDEFGH".
    TAuthStep step = e(SwitchRequest("mysql_old_password", fresh + '\0'));
    ASSERT_EQ(step.kind, TAuthStep::Send);
    EXPECT_EQ(step.bytes, OldScramble("ABCDEFGH", "pw") + '\0');
  }
  {
    Exchange e(Settings("pw"));
    // The name carries a 0x01 byte, which the error message shows as '?'.
    TAuthStep step = e(SwitchRequest("auth_gssapi_client\x01", "x"));
    EXPECT_EQ(step.kind, TAuthStep::Fail);
    EXPECT_EQ(step.error, CR_AUTH_PLUGIN_CANNOT_LOAD);
    EXPECT_EQ(step.message, "Authentication plugin 'auth_gssapi_client?' cannot be loaded: unknown to this client");
  }
  {
    TAuthSettings s = Settings("pw");
    s.pluginAuth = false;
    Exchange e(s);
    EXPECT_EQ(e(SwitchRequest("mysql_native_password", fresh + '\0')).kind, TAuthStep::Fail)
        << "a switch needs plugin authentication agreed";
  }
  {
    Exchange e(Settings("pw"));
    // Five bytes of challenge are too few for the native scramble, so the switch fails as a
    // malformed packet.
    EXPECT_EQ(e(SwitchRequest("mysql_native_password", "short")).error, CR_MALFORMED_PACKET);
  }
  {
    // A server switching for ever is cut off.
    Exchange e(Settings("pw"));
    TAuthStep step;
    int sent = 0;
    // The server switches on every packet. The exchange must give up before 20 rounds; the exact
    // limit is not fixed by this test.
    for (int i = 0; i < 20; ++i) {
      step = e(SwitchRequest("mysql_native_password", fresh + '\0'));
      if (step.kind != TAuthStep::Send) break;
      ++sent;
    }
    EXPECT_EQ(step.kind, TAuthStep::Fail);
    EXPECT_LT(sent, 20);
  }
}

TEST(AuthExchange, ClearPasswordOnlyWhenEnabledAndOverTls) {
  // The clear password is only sent when allowClearPassword is set and the transport is TLS.
  // Disabled fails as an unloadable plugin; enabled without TLS fails as a plugin error.
  struct Case {
    bool enabled, tls;
    TAuthStep::Kind kind;
    int error;
  } cases[] = {
      {false, false, TAuthStep::Fail, CR_AUTH_PLUGIN_CANNOT_LOAD},
      {false, true, TAuthStep::Fail, CR_AUTH_PLUGIN_CANNOT_LOAD},
      {true, false, TAuthStep::Fail, CR_AUTH_PLUGIN_ERR},
      {true, true, TAuthStep::Send, 0},
  };
  for (const auto& c : cases) {
    TAuthSettings s = Settings("secret", c.tls);
    s.allowClearPassword = c.enabled;
    Exchange e(s);
    const TAuthStep step = e(SwitchRequest("mysql_clear_password", ""));
    EXPECT_EQ(step.kind, c.kind) << c.enabled << c.tls;
    EXPECT_EQ(step.error, c.error);
    if (c.kind == TAuthStep::Send) {
      // The clear-text answer is the password followed by a NUL.
      EXPECT_EQ(step.bytes, std::string("secret") + '\0');
    }
  }
}

TEST(AuthExchange, FourOneZeroSecondStage) {
  TAuthSettings s = Settings("pw");
  s.pluginAuth = false;
  // The server410 path applies without plugin authentication. A 24-byte packet after the login is
  // a second-stage challenge, answered with a 20-byte SecondStageAnswer.
  s.server410 = true;
  Exchange e(s);
  std::string stage(24, 'S');
  const TAuthStep step = e(stage);
  ASSERT_EQ(step.kind, TAuthStep::Send);
  const auto expected = SecondStageAnswer(stage, "pw");
  EXPECT_EQ(step.bytes, std::string(reinterpret_cast<const char*>(expected.data()), 20));
  EXPECT_EQ(e(OkPacket()).kind, TAuthStep::Done);
}

// --- caching_sha2_password ---

TEST(CachingSha2, ScrambleKnownAnswers) {
  // The nonce bytes run 0x01 to 0x14.
  std::string nonce;
  for (int i = 1; i <= 20; ++i) nonce += static_cast<char>(i);
  // Computed outside this program.
  EXPECT_EQ(CachingSha2Scramble(nonce, "sha2pass"),
            FromHex("8e0fe32e3821949a35c18dfdf0129ec37232e336c8e1b06a33df67ce65b2f76f"));
  // A non-ASCII password and a 300-byte one are compared against a second implementation, not
  // against fixed bytes.
  for (const std::string& password : std::vector<std::string>{"x", "pässwörd", std::string(300, 'p')})
    EXPECT_EQ(CachingSha2Scramble(kScramble, password), IndependentSha2Scramble(kScramble, password));
  // An empty password gives an empty answer, not a hash.
  EXPECT_EQ(CachingSha2Scramble(kScramble, ""), "");
}

// Repeats the nonce cyclically over the text. For the 9-byte "sha2pass\0" only the first nine
// nonce bytes are used. This is the plaintext expected inside the RSA-encrypted answer.
std::string XorWithNonce(std::string text, const std::string& nonce) {
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(text[i] ^ nonce[i % nonce.size()]);
  return text;
}

// The RSA pair is generated for the test, and its public key in PEM form plays the server's key.
TEST(CachingSha2, ExchangePaths) {
  const RsaKeyPair rsa;
  const std::string pem = rsa.PublicPem();
  const std::string withZero = std::string("sha2pass") + '\0';
  {
    SCOPED_TRACE("fast path");
    Exchange e(Settings("sha2pass"), "caching_sha2_password");
    EXPECT_EQ(e.auth.InitialAnswer(), IndependentSha2Scramble(kScramble, "sha2pass"));
    // Status 0x03 (fast authentication succeeded) needs no answer. The exchange returns Read, and
    // the following OK gives Done.
    EXPECT_EQ(e(Bytes({0x01, 0x03})).kind, TAuthStep::Read);
    EXPECT_EQ(e(OkPacket()).kind, TAuthStep::Done);
  }
  {
    SCOPED_TRACE("full authentication over TLS: the password in clear");
    Exchange e(Settings("sha2pass", true), "caching_sha2_password");
    // Status 0x04 asks for full authentication. Over TLS the password goes in clear with a
    // trailing NUL.
    const TAuthStep step = e(Bytes({0x01, 0x04}));
    ASSERT_EQ(step.kind, TAuthStep::Send);
    EXPECT_EQ(step.bytes, withZero);
    EXPECT_EQ(e(OkPacket()).kind, TAuthStep::Done);
  }
  {
    SCOPED_TRACE("full authentication without TLS: the key asked for");
    Exchange e(Settings("sha2pass"), "caching_sha2_password");
    // Without TLS and without a known key, the client sends 0x02 to request the server's public
    // key.
    TAuthStep step = e(Bytes({0x01, 0x04}));
    ASSERT_EQ(step.kind, TAuthStep::Send);
    EXPECT_EQ(step.bytes, Bytes({0x02}));
    // The key arrives as a 0x01 more-data packet carrying the PEM. The answer is one 256-byte RSA
    // block that decrypts to the password XORed with the challenge.
    step = e(std::string(1, '\x01') + pem);
    ASSERT_EQ(step.kind, TAuthStep::Send) << step.message;
    EXPECT_EQ(step.bytes.size(), 256u);
    EXPECT_NE(step.bytes.find("sha2pass"), 0u);
    EXPECT_EQ(rsa.Decrypt(step.bytes), XorWithNonce(withZero, kScramble));
    EXPECT_EQ(e(OkPacket()).kind, TAuthStep::Done);
  }
  {
    SCOPED_TRACE("full authentication without TLS: the key given");
    TAuthSettings s = Settings("sha2pass");
    // A key supplied in the settings skips the request. The 0x04 status is answered with the
    // encrypted password at once.
    s.serverPublicKeyPem = pem;
    Exchange e(s, "caching_sha2_password");
    const TAuthStep step = e(Bytes({0x01, 0x04}));
    ASSERT_EQ(step.kind, TAuthStep::Send);
    EXPECT_EQ(rsa.Decrypt(step.bytes), XorWithNonce(withZero, kScramble));
  }
  {
    SCOPED_TRACE("the key answered with garbage");
    Exchange e(Settings("sha2pass"), "caching_sha2_password");
    e(Bytes({0x01, 0x04}));
    const TAuthStep step = e(std::string("\x01-----BEGIN PUBLIC KEY-----\nnot a key\n", 39));
    EXPECT_EQ(step.kind, TAuthStep::Fail);
    EXPECT_EQ(step.error, CR_AUTH_PLUGIN_ERR);
    EXPECT_NE(step.message.find("public key"), std::string::npos) << step.message;
  }
  {
    // After asking for the key, the exchange expects a key packet. An OK there fails instead of
    // ending the login.
    SCOPED_TRACE("an OK where the key belongs");
    Exchange e(Settings("sha2pass"), "caching_sha2_password");
    e(Bytes({0x01, 0x04}));
    EXPECT_EQ(e(OkPacket()).kind, TAuthStep::Fail);
  }
  struct OutOfPlace {
    const char* name;
    std::vector<std::string> packets;
  } outOfPlace[] = {
      {"second status", {Bytes({0x01, 0x03}), Bytes({0x01, 0x03})}},
      {"status after the full answer", {Bytes({0x01, 0x04}), Bytes({0x01, 0x02}), Bytes({0x01, 0x03})}},
      {"unknown status", {Bytes({0x01, 0x09})}},
      {"long status", {Bytes({0x01, 0x03, 0x03})}},
      {"empty more-data", {Bytes({0x01})}},
  };
  // TLS is on, so 0x04 is answered with the password directly. In each sequence, only the last
  // packet is out of place and must fail as malformed.
  for (const auto& c : outOfPlace) {
    Exchange e(Settings("sha2pass", true), "caching_sha2_password");
    TAuthStep step;
    for (const auto& p : c.packets) step = e(p);
    EXPECT_EQ(step.kind, TAuthStep::Fail) << c.name;
    EXPECT_EQ(step.error, CR_MALFORMED_PACKET) << c.name;
  }
}

// --- client_ed25519 ---

TEST(Ed25519, SignatureVerifiesUnderTheDerivedKey) {
  std::string nonce;
  // The 32-byte nonce is 1, 6, 11 and so on, each byte i*5+1.
  for (int i = 0; i < 32; ++i) nonce += static_cast<char>(i * 5 + 1);
  for (const std::string& password : std::vector<std::string>{"edpass", "", std::string(100, 'z')}) {
    // Ed25519PublicKey derives the 32-byte public key from the password alone. The 64-byte
    // signature the exchange sends must verify under it, including for an empty password.
    const std::string publicKey = Ed25519PublicKey(password);
    ASSERT_EQ(publicKey.size(), 32u);
    Exchange e(Settings(password));
    const TAuthStep step = e(SwitchRequest("client_ed25519", nonce));
    ASSERT_EQ(step.kind, TAuthStep::Send) << step.message;
    ASSERT_EQ(step.bytes.size(), 64u);
    // Checked by OpenSSL's own Ed25519.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.data()), 32),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    ASSERT_EQ(EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()), 1);
    EXPECT_EQ(EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(step.bytes.data()), 64,
                               reinterpret_cast<const unsigned char*>(nonce.data()), nonce.size()),
              1)
        << password;
    std::string tampered = nonce;
    // Flipping the lowest bit of the first nonce byte must make the same signature fail
    // verification.
    tampered[0] ^= 1;
    EXPECT_NE(EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(step.bytes.data()), 64,
                               reinterpret_cast<const unsigned char*>(tampered.data()), tampered.size()),
              1);
  }
  Exchange e(Settings("edpass"));
  // A 20-byte nonce is too short for this plugin, which the test above feeds 32 bytes.
  EXPECT_EQ(e(SwitchRequest("client_ed25519", "twenty bytes only...")).error, CR_MALFORMED_PACKET);
}

}  // namespace
