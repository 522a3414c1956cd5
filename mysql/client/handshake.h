// The opening of a connection as pure functions over bytes, with no socket: the
// choice of the client's capability flags, the login packet, and the authentication
// exchange that follows the login (TAuthExchange).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Client errors of the exchange and of the TLS switch, with their texts.
enum : int {
  CR_SSL_CONNECTION_ERROR = 2026,
  CR_MALFORMED_PACKET = 2027,
  CR_AUTH_PLUGIN_CANNOT_LOAD = 2059,
  CR_AUTH_PLUGIN_ERR = 2061,
};

inline constexpr std::string_view kNativePlugin = "mysql_native_password";
inline constexpr std::string_view kOldPlugin = "mysql_old_password";
inline constexpr std::string_view kCachingSha2Plugin = "caching_sha2_password";
inline constexpr std::string_view kEd25519Plugin = "client_ed25519";
inline constexpr std::string_view kClearPlugin = "mysql_clear_password";

// What the flag choice depends on.
struct TFlagChoiceInput {
  std::uint32_t requested = 0;      // the client's stored flags
  std::uint32_t serverCapabilities = 0;
  bool ssl = false;                 // TLS wanted
  bool compress = false;            // compression wanted
  bool database = false;            // a database is given
};

struct TFlagChoice {
  std::uint32_t flags = 0;
  bool ssl = false;  // TLS still wanted (the server may not offer it)
};

// The final client flags: the defaults added, compression and TLS only when the server
// offers them, the 4.1 bits dropped for a server without any of them, and plugin
// authentication announced when the server announces it.
TFlagChoice ChooseClientFlags(const TFlagChoiceInput& in);

// The login packet's fixed header: 32 bytes in the 4.1 form, otherwise 5. It is also the
// whole of the request to switch to TLS.
std::string LoginHeader(std::uint32_t flags, int characterSet);

struct TLoginFields {
  std::uint32_t flags = 0;
  std::uint32_t serverCapabilities = 0;
  int characterSet = 0;
  bool server410 = false;     // the server's version starts with "4.1.0"
  std::string user;           // cut to 32 bytes
  std::string password;       // used by the schemes without plugins
  std::string scramble;       // the greeting's challenge
  std::string database;       // cut to 64 bytes
  std::string pluginName;     // with plugin authentication
  std::string pluginAnswer;   // the plugin's first answer, at most 255 bytes
};

// The whole login packet. Without plugin authentication the password part follows the
// server's capabilities (empty, 4.1.0 placeholder, SHA-1 scramble or old scramble) and a
// zero byte always closes the packet; with it the plugin's answer is length-prefixed and
// the plugin's name closes the packet.
std::string BuildLoginPacket(const TLoginFields& in);

struct TAuthSettings {
  std::string password;
  bool secureTransport = false;     // the connection runs over TLS
  bool allowClearPassword = false;  // mysql_clear_password may be used (over TLS only)
  std::string serverPublicKeyPem;   // caching_sha2_password's RSA key, when given
  bool server410 = false;
  bool secureConnection = false;    // the server offers 4.1 authentication
  bool pluginAuth = false;          // plugin authentication was agreed
};

struct TAuthStep {
  // Send: one packet's payload, then read the next packet; Read: only read the next one.
  enum Kind { Send, Read, Done, Fail } kind = Fail;
  std::string bytes;
  int error = 0;      // Fail
  std::string message;
};

// Authentication after the login packet. The caller reads each server packet (an error
// packet ends the exchange before it gets here) and hands its payload to
// OnServerPacket, which answers with the next step:
//
//   Answered     00 (OK)                       -> Done
//                FE alone, 4.1 authentication  -> send old scramble      -> AwaitingOk
//                FE name 00 data (a switch)    -> send the plugin's answer, stay Answered
//                                                 (MariaDB tries an account's plugins in
//                                                 turn; a few switches are allowed)
//                01 data, caching_sha2         -> 03: read on -> AwaitingOk; 04: full authentication:
//                                                 TLS: clear password   -> AwaitingOk
//                                                 key given: RSA answer -> AwaitingOk
//                                                 otherwise send 02     -> KeyRequested
//                24 bytes from a 4.1.0 server  -> second-stage answer    -> AwaitingOk
//   KeyRequested 01 PEM key                    -> RSA answer             -> AwaitingOk
//   AwaitingOk   00 (OK)                       -> Done
//   any state    anything else                 -> Fail
//
// Only an OK packet ends the exchange with success.
class TAuthExchange {
 public:
  // serverPlugin is the greeting's default plugin; the first answer is made with it when
  // it is one this client may use without asking, otherwise with mysql_native_password.
  TAuthExchange(TAuthSettings settings, std::string_view serverPlugin, std::string scramble);

  const std::string& PluginName() const { return plugin_; }
  // The answer that goes into the login packet.
  const std::string& InitialAnswer() const { return initialAnswer_; }
  // Set (kind Fail) when the greeting's challenge cannot be answered: nothing is sent then.
  const TAuthStep& InitialFailure() const { return initialFailure_; }

  TAuthStep OnServerPacket(std::string_view packet);

 private:
  enum class State { Answered, KeyRequested, AwaitingOk, Done, Failed };
  TAuthStep Fail(int error, std::string message);
  TAuthStep Send(std::string bytes, State next);
  // The plugin's answer to a challenge; false when the plugin is unknown or may not be used.
  bool Answer(std::string_view plugin, std::string_view challenge, std::string& answer, TAuthStep& failure);
  TAuthStep OnMoreData(std::string_view data);
  TAuthStep SendRsaPassword(std::string_view pem);

  TAuthSettings settings_;
  std::string plugin_;
  std::string scramble_;
  std::string initialAnswer_;
  TAuthStep initialFailure_{TAuthStep::Done, {}, 0, {}};
  State state_ = State::Answered;
  int switches_ = 0;
};
