/*
 * Builds the client's login and runs the authentication dialogue that follows it.
 * ChooseClientFlags settles the flags against the server's capabilities. LoginHeader and
 * BuildLoginPacket lay out the first packet. TAuthExchange is a state machine: its constructor
 * prepares the answer for the greeting's plugin, and each server reply passed to OnServerPacket
 * yields one step (send bytes, read again, done or fail) and moves state_ on. After Done or
 * Failed, every further packet fails.
 */
#include "mysql/client/handshake.h"

#include <algorithm>

#include "mysql/client/auth_plugins.h"
#include "mysql/client/client_flags.h"
#include "mysql/client/password_scramble.h"

namespace {

constexpr std::size_t kMaxUserName = 32;
constexpr std::size_t kMaxDatabaseName = 64;
constexpr std::size_t kScrambleLength = 20;
constexpr std::size_t kEd25519NonceLength = 32;
// MariaDB switches once for each plugin an account lists; more is a server going round.
constexpr int kMaxSwitches = 4;

// caching_sha2_password's "more data" codes.
constexpr unsigned char kFastAuthSuccess = 3;
constexpr unsigned char kPerformFullAuth = 4;
constexpr char kRequestPublicKey = 2;

// Writes the low byte first: Put(out, 0x1234, 2) appends 0x34 then 0x12.
void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A plugin name from the server goes into a message: printable and short.
std::string Printable(std::string_view name) {
  std::string out;
  // The name is cut to 64 bytes, and every byte outside printable ASCII becomes '?'.
  for (char c : name.substr(0, 64)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  return out;
}

// Drops at most one trailing zero byte.
std::string_view WithoutClosingZero(std::string_view data) {
  if (!data.empty() && data.back() == '\0') data.remove_suffix(1);
  return data;
}

}  // namespace

TFlagChoice ChooseClientFlags(const TFlagChoiceInput& in) {
  // The defaults are ORed in, so a request cannot switch them off; only the server checks below
  // can.
  std::uint32_t flags = in.requested | kDefaultClientFlags;
  bool ssl = in.ssl;
  const std::uint32_t server = in.serverCapabilities;
  if (ssl) flags |= CLIENT_SSL;
  if (in.database) flags |= CLIENT_CONNECT_WITH_DB;
  // Compression is kept only when the server offers it; otherwise the bit is cleared even if the
  // defaults set it.
  if ((server & CLIENT_COMPRESS) && (in.compress || (flags & CLIENT_COMPRESS)))
    flags |= CLIENT_COMPRESS;
  else
    flags &= ~CLIENT_COMPRESS;
  // If the server offers none of the 4.1 bits, the whole 4.1 family is dropped, so LoginHeader
  // falls back to the short layout.
  if ((flags & CLIENT_CHANGE_USER) && !(server & (CLIENT_PROTOCOL_41 | CLIENT_SECURE_CONNECTION | CLIENT_MULTI_RESULTS)))
    flags &= ~(CLIENT_CHANGE_USER | CLIENT_PROTOCOL_41 | CLIENT_SECURE_CONNECTION | CLIENT_MULTI_STATEMENTS |
               CLIENT_MULTI_RESULTS);
  // SSL needs both sides; when it is dropped, the returned ssl of false tells the caller not to
  // start TLS.
  if ((server & CLIENT_SSL) && (flags & CLIENT_SSL)) {
    flags |= CLIENT_SSL;
  } else if (flags & CLIENT_SSL) {
    flags &= ~CLIENT_SSL;
    ssl = false;
  }
  // Plugins answer through the 4.1 packet layout with a length-prefixed answer.
  const std::uint32_t pluginNeeds = CLIENT_PROTOCOL_41 | CLIENT_SECURE_CONNECTION;
  // Plugin authentication is chosen only when the server offers it along with secure connection
  // and both 4.1 bits survived the steps above.
  if ((server & CLIENT_PLUGIN_AUTH) && (server & CLIENT_SECURE_CONNECTION) && (flags & pluginNeeds) == pluginNeeds)
    flags |= CLIENT_PLUGIN_AUTH;
  else
    flags &= ~CLIENT_PLUGIN_AUTH;
  return {flags, ssl};
}

std::string LoginHeader(std::uint32_t flags, int characterSet) {
  std::string header;
  // The 4.1 header is 32 bytes: 4 flag bytes, 4 bytes of maximum packet size, the character set
  // byte and 23 zero bytes. The old header is 2 flag bytes and 3 zero bytes.
  if (flags & CLIENT_PROTOCOL_41) {
    Put(header, flags, 4);
    Put(header, 0x01000000u, 4);  // 16 MiB
    header += static_cast<char>(characterSet & 0xFF);
    header.append(23, '\0');
  } else {
    Put(header, flags & 0xFFFF, 2);
    header.append(3, '\0');
  }
  return header;
}

std::string BuildLoginPacket(const TLoginFields& in) {
  std::string packet = LoginHeader(in.flags, in.characterSet);
  packet += in.user.substr(0, kMaxUserName);
  packet += '\0';
  if (in.flags & CLIENT_PLUGIN_AUTH) {
    // The one-byte length prefix caps the answer at 255 bytes.
    const std::string answer = in.pluginAnswer.substr(0, 255);
    packet += static_cast<char>(answer.size());
    packet += answer;
    // The database is written only if ChooseClientFlags set CONNECT_WITH_DB, which it does
    // whenever a database was given.
    if (in.flags & CLIENT_CONNECT_WITH_DB) {
      packet += in.database.substr(0, kMaxDatabaseName);
      packet += '\0';
    }
    packet += in.pluginName;
    packet += '\0';
    return packet;
  }
  const bool secure = (in.serverCapabilities & CLIENT_SECURE_CONNECTION) != 0;
  if (in.password.empty()) {
    packet += '\0';
  } else if (secure && in.server410) {
    // For a 4.1.0 server the real answer goes in a second stage (the 24-byte case in
    // OnServerPacket), so this packet carries a fixed 8-byte text.
    packet += "xxxxxxxx";
    packet += '\0';
  } else if (secure) {
    const TSha1Digest answer = SecureScramble(in.scramble, in.password);
    packet += static_cast<char>(answer.size());
    packet.append(reinterpret_cast<const char*>(answer.data()), answer.size());
  } else {
    // The old scramble uses only the first 8 challenge bytes and is terminated by a zero byte.
    packet += OldScramble(std::string_view(in.scramble).substr(0, 8), in.password);
    packet += '\0';
  }
  if (!in.database.empty() && (in.serverCapabilities & CLIENT_CONNECT_WITH_DB))
    packet += in.database.substr(0, kMaxDatabaseName);
  // The closing zero byte is written whether or not a database was added.
  packet += '\0';
  return packet;
}

TAuthExchange::TAuthExchange(TAuthSettings settings, std::string_view serverPlugin, std::string scramble)
    : settings_(std::move(settings)), scramble_(std::move(scramble)) {
  // Without plugin authentication there is no initial answer and plugin_ stays empty.
  if (!settings_.pluginAuth) return;
  // Only plugins that answer the greeting's 20-byte challenge without asking anything.
  plugin_ = serverPlugin == kCachingSha2Plugin ? kCachingSha2Plugin : kNativePlugin;
  // A failure here, such as a short scramble, is kept in initialFailure_ rather than returned.
  Answer(plugin_, scramble_, initialAnswer_, initialFailure_);
}

// Fail and Send both move state_; every failure ends the exchange.
TAuthStep TAuthExchange::Fail(int error, std::string message) {
  state_ = State::Failed;
  TAuthStep step;
  step.kind = TAuthStep::Fail;
  step.error = error;
  step.message = std::move(message);
  return step;
}

TAuthStep TAuthExchange::Send(std::string bytes, State next) {
  state_ = next;
  TAuthStep step;
  step.kind = TAuthStep::Send;
  step.bytes = std::move(bytes);
  return step;
}

bool TAuthExchange::Answer(std::string_view plugin, std::string_view challenge, std::string& answer,
                           TAuthStep& failure) {
  const std::string& password = settings_.password;
  answer.clear();
  if (plugin == kNativePlugin) {
    if (challenge.size() < kScrambleLength) {
      failure = Fail(CR_MALFORMED_PACKET, "Malformed packet: short scramble for " + std::string(plugin));
      return false;
    }
    // An empty password gives an empty answer for the native plugin, and likewise for the old
    // plugin below.
    if (!password.empty()) {
      const TSha1Digest digest = SecureScramble(challenge.substr(0, kScrambleLength), password);
      answer.assign(reinterpret_cast<const char*>(digest.data()), digest.size());
    }
    return true;
  }
  if (plugin == kCachingSha2Plugin) {
    if (challenge.size() < kScrambleLength) {
      failure = Fail(CR_MALFORMED_PACKET, "Malformed packet: short scramble for " + std::string(plugin));
      return false;
    }
    answer = CachingSha2Scramble(challenge.substr(0, kScrambleLength), password);
    return true;
  }
  if (plugin == kOldPlugin) {
    if (challenge.size() < 8) {
      failure = Fail(CR_MALFORMED_PACKET, "Malformed packet: short scramble for " + std::string(plugin));
      return false;
    }
    if (!password.empty()) {
      answer = OldScramble(challenge.substr(0, 8), password);
      answer += '\0';
    }
    return true;
  }
  if (plugin == kEd25519Plugin) {
    // The nonce must be exactly 32 bytes, and the signature below must be 64.
    if (challenge.size() != kEd25519NonceLength) {
      failure = Fail(CR_MALFORMED_PACKET, "Malformed packet: client_ed25519 needs a 32-byte scramble");
      return false;
    }
    answer = Ed25519Answer(challenge, password);
    if (answer.size() != 64) {
      failure = Fail(CR_AUTH_PLUGIN_ERR, "Authentication plugin 'client_ed25519' reported error: signing failed");
      return false;
    }
    return true;
  }
  if (plugin == kClearPlugin) {
    // The clear password is sent only when the client allows it and the transport is encrypted;
    // the answer is the password followed by a zero byte.
    if (!settings_.allowClearPassword) {
      failure = Fail(CR_AUTH_PLUGIN_CANNOT_LOAD,
                     "Authentication plugin 'mysql_clear_password' cannot be loaded: not enabled on this client");
      return false;
    }
    if (!settings_.secureTransport) {
      failure = Fail(CR_AUTH_PLUGIN_ERR,
                     "Authentication plugin 'mysql_clear_password' reported error: "
                     "the password is sent in clear only over an encrypted connection");
      return false;
    }
    answer = password;
    answer += '\0';
    return true;
  }
  failure = Fail(CR_AUTH_PLUGIN_CANNOT_LOAD,
                 "Authentication plugin '" + Printable(plugin) + "' cannot be loaded: unknown to this client");
  return false;
}

TAuthStep TAuthExchange::OnServerPacket(std::string_view packet) {
  if (state_ == State::Done || state_ == State::Failed)
    return Fail(CR_MALFORMED_PACKET, "Malformed packet: the authentication exchange is over");
  if (packet.empty()) return Fail(CR_MALFORMED_PACKET, "Malformed packet: empty reply to the login");
  const auto first = static_cast<unsigned char>(packet[0]);

  // 0x00 means success, except while waiting for a key, where the first byte must be 0x01.
  if (first == 0x00 && state_ != State::KeyRequested) {
    state_ = State::Done;
    TAuthStep step;
    step.kind = TAuthStep::Done;
    return step;
  }
  if (state_ == State::KeyRequested) {
    if (first != 0x01) return Fail(CR_MALFORMED_PACKET, "Malformed packet: expected the server's public key");
    return SendRsaPassword(packet.substr(1));
  }
  if (state_ == State::AwaitingOk)
    return Fail(CR_MALFORMED_PACKET, "Malformed packet: expected the end of authentication");

  // Answered: the server has the latest answer.
  if (settings_.server410 && settings_.secureConnection && packet.size() == 24 && switches_ == 0) {
    const auto stage = SecondStageAnswer(packet, settings_.password);
    return Send(std::string(reinterpret_cast<const char*>(stage.data()), stage.size()), State::AwaitingOk);
  }
  // A lone 0xFE asks for an old-style answer, which is allowed only on a secure connection before
  // any switch.
  if (first == 0xFE && packet.size() == 1) {
    if (!settings_.secureConnection || switches_ > 0)
      return Fail(CR_MALFORMED_PACKET, "Malformed packet: old password request out of place");
    std::string answer = OldScramble(std::string_view(scramble_).substr(0, 8), settings_.password);
    answer += '\0';
    return Send(std::move(answer), State::AwaitingOk);
  }
  if (first == 0xFE) {
    // The cap allows four switches; a fifth request fails.
    if (!settings_.pluginAuth || switches_ >= kMaxSwitches)
      return Fail(CR_MALFORMED_PACKET, "Malformed packet: authentication switch request out of place");
    const std::string_view rest = packet.substr(1);
    const std::size_t end = rest.find('\0');
    const std::string_view name = rest.substr(0, end);
    const std::string_view data = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++switches_;
    plugin_ = std::string(name);
    // The ed25519 nonce is kept raw because its 32 bytes may end in a zero; for the other plugins,
    // 21 bytes ending in a zero become the 20-byte challenge.
    scramble_ = std::string(plugin_ == kEd25519Plugin ? data : WithoutClosingZero(data));
    std::string answer;
    TAuthStep failure;
    if (!Answer(plugin_, scramble_, answer, failure)) return failure;
    return Send(std::move(answer), State::Answered);
  }
  // 0x01 carries plugin data; only caching_sha2_password accepts it, through OnMoreData.
  if (first == 0x01) return OnMoreData(packet.substr(1));
  return Fail(CR_MALFORMED_PACKET, "Malformed packet: unexpected reply to the login");
}

TAuthStep TAuthExchange::OnMoreData(std::string_view data) {
  if (plugin_ != kCachingSha2Plugin || data.size() != 1)
    return Fail(CR_MALFORMED_PACKET, "Malformed packet: more-data packet out of place");
  // Fast success means the server already accepted the scramble, so the caller only reads the
  // final OK.
  if (static_cast<unsigned char>(data[0]) == kFastAuthSuccess) {
    state_ = State::AwaitingOk;
    TAuthStep step;
    step.kind = TAuthStep::Read;
    return step;
  }
  if (static_cast<unsigned char>(data[0]) != kPerformFullAuth)
    return Fail(CR_MALFORMED_PACKET, "Malformed packet: unknown caching_sha2_password status");
  // For full authentication, the password goes in clear over an encrypted transport, is
  // RSA-encrypted with a configured key, or else the key is requested; that reply reaches
  // SendRsaPassword through the KeyRequested branch.
  if (settings_.secureTransport) {
    std::string answer = settings_.password;
    answer += '\0';
    return Send(std::move(answer), State::AwaitingOk);
  }
  if (!settings_.serverPublicKeyPem.empty()) return SendRsaPassword(settings_.serverPublicKeyPem);
  return Send(std::string(1, kRequestPublicKey), State::KeyRequested);
}

TAuthStep TAuthExchange::SendRsaPassword(std::string_view pem) {
  std::string encrypted, reason;
  // The encryption uses the first 20 bytes of the current scramble.
  if (!RsaEncryptPassword(pem, std::string_view(scramble_).substr(0, kScrambleLength), settings_.password, encrypted,
                          reason))
    return Fail(CR_AUTH_PLUGIN_ERR,
                "Authentication plugin 'caching_sha2_password' reported error: "
                "the server's public key cannot be used (" + reason + ")");
  return Send(std::move(encrypted), State::AwaitingOk);
}
