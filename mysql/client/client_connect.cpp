// TMysqlClient: construction, settings, and opening a connection (greeting,
// capability flags, SSL switch, authentication, database selection).
#include <openssl/err.h>

#include <algorithm>
#include <cstring>

#include "mysql/client/client_errors.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "mysql/client/password_scramble.h"
#include "mysql/client/wire_format.h"

namespace {

constexpr std::size_t kMaxUserName = 32;
constexpr std::size_t kMaxDatabaseName = 64;

void Store2(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void Store4(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

TMysqlClient::TMysqlClient() = default;

TMysqlClient::~TMysqlClient() {
  Close();
  // A result that outlives us must not reach back into a freed client.
  if (activeStreamedResult_) activeStreamedResult_->DetachClient();
}

void TMysqlClient::CloseConnectionOnSettingChange() {
  if (net_.Connected()) net_.NetClose();
}

void TMysqlClient::SetClientFlags(std::uint32_t flags) {
  if (flags == clientFlags_) return;
  CloseConnectionOnSettingChange();
  clientFlags_ = flags;
}

void TMysqlClient::SetUseSsl(bool on) {
  if (on == ssl_) return;
  CloseConnectionOnSettingChange();
  ssl_ = on;
}

void TMysqlClient::SetSslCert(const std::string& file) {
  if (file == sslCert_) return;
  if (ssl_) CloseConnectionOnSettingChange();
  sslCert_ = file;
}

void TMysqlClient::SetSslKey(const std::string& file) {
  if (file == sslKey_) return;
  if (ssl_) CloseConnectionOnSettingChange();
  sslKey_ = file;
}

void TMysqlClient::SetSslCa(const std::string& file) {
  if (file == sslCa_) return;
  if (ssl_) CloseConnectionOnSettingChange();
  sslCa_ = file;
}

void TMysqlClient::SetSslCaPath(const std::string& path) {
  if (path == sslCaPath_) return;
  if (ssl_) CloseConnectionOnSettingChange();
  sslCaPath_ = path;
}

void TMysqlClient::SetSslCipher(const std::string& cipher) { sslCipher_ = cipher; }

void TMysqlClient::SetCompress(bool on) {
  if (on == compress_) return;
  CloseConnectionOnSettingChange();
  compress_ = on;
}

void TMysqlClient::SetMultiStatements(bool on) {
  const std::uint32_t both = CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;
  SetClientFlags(on ? (clientFlags_ | both) : (clientFlags_ & ~both));
}

void TMysqlClient::SetClientError(int number) { SetError(number, ClientErrorText(number)); }

bool TMysqlClient::RealConnect(const std::string& host, const std::string& user, const std::string& password,
                               const std::string& database, int port, const std::string& pipeName, bool allowTcp,
                               std::uint32_t clientFlags) {
  TOptionalLock guard(*this);
  return ConnectLocked(host, user, password, database, port, pipeName, allowTcp, clientFlags);
}

bool TMysqlClient::ConnectLocked(const std::string& host, const std::string& user, const std::string& password,
                                 const std::string& database, int port, const std::string& pipeName,
                                 bool allowTcp, std::uint32_t clientFlags) {
  if (net_.Connected()) return true;
  if (host.empty() && host_.empty()) return false;
  if (!host.empty()) host_ = host;
  user_ = user;
  password_ = password;
  database_ = database;
  port_ = port;
  pipeName_ = pipeName;
  clientFlags_ = clientFlags;
  allowTcp_ = allowTcp;

  if (namedPipe_) {
    net_.NetConnect(vioNamedPipe, host_, pipeName_, port_, connectTimeout_, allowTcp_);
    if (net_.TransportKind() == vioNamedPipe) {
      host_ = ".";
      pipeName_ = "MySQL";
    } else {
      namedPipe_ = false;
      pipeName_.clear();
    }
  } else {
    net_.NetConnect(vioTcpIp, host_, pipeName_, port_, connectTimeout_, true);
    pipeName_.clear();
  }
  if (!net_.Connected()) return false;

  // Greeting.
  long length = net_.SafeRead(clientFlags_);
  if (length == -1) {
    net_.NetClose();
    return false;
  }
  const unsigned char* packet = net_.ReadPosition();
  net_.SetProtocolVersion(packet[0]);
  if (packet[0] != 10 && packet[0] != 9) {
    SetError(CR_VERSION_ERROR, FormatClientError(CR_VERSION_ERROR, static_cast<int>(packet[0]), 10));
    net_.NetClose();
    return false;
  }
  TServerGreeting greeting;
  if (!ParseGreeting(packet, static_cast<std::size_t>(length), greeting)) {
    SetClientError(CR_SERVER_HANDSHAKE_ERR);
    net_.NetClose();
    return false;
  }
  serverVersion_ = greeting.serverVersion;
  server410_ = serverVersion_.rfind("4.1.0", 0) == 0;
  threadId_ = greeting.threadId;
  scramble_ = greeting.scramble;
  if (greeting.hasCapabilities) serverCapabilities_ = greeting.capabilities;
  if (greeting.hasLanguageAndStatus) {
    serverLanguage_ = greeting.language;
    serverStatus_ = greeting.status;
    warningCount_ = 0;
    if (!greeting.hasSecondScramble && !server410_) serverCapabilities_ &= ~CLIENT_SECURE_CONNECTION;
  }

  // Final client flags; they are kept for reconnects.
  clientFlags_ |= kDefaultClientFlags;
  if (ssl_) clientFlags_ |= CLIENT_SSL;
  if (!database_.empty()) clientFlags_ |= CLIENT_CONNECT_WITH_DB;
  if ((serverCapabilities_ & CLIENT_COMPRESS) && (compress_ || (clientFlags_ & CLIENT_COMPRESS)))
    clientFlags_ |= CLIENT_COMPRESS;
  else
    clientFlags_ &= ~CLIENT_COMPRESS;
  if ((clientFlags_ & CLIENT_CHANGE_USER) &&
      !(serverCapabilities_ & (CLIENT_PROTOCOL_41 | CLIENT_SECURE_CONNECTION | CLIENT_MULTI_RESULTS)))
    clientFlags_ &= ~(CLIENT_CHANGE_USER | CLIENT_PROTOCOL_41 | CLIENT_SECURE_CONNECTION | CLIENT_MULTI_STATEMENTS |
                      CLIENT_MULTI_RESULTS);
  if ((serverCapabilities_ & CLIENT_SSL) && (ssl_ || (clientFlags_ & CLIENT_SSL))) {
    clientFlags_ |= CLIENT_SSL;
  } else if (clientFlags_ & CLIENT_SSL) {
    clientFlags_ &= ~CLIENT_SSL;
    ssl_ = false;
  }

  // Authentication packet header.
  std::vector<unsigned char> auth(32, 0);
  if (clientFlags_ & CLIENT_PROTOCOL_41) {
    Store4(auth.data(), clientFlags_);
    auth[7] = 1;  // 16 MiB
    auth[8] = static_cast<unsigned char>(serverLanguage_);
  } else {
    auth.resize(5);
    Store2(auth.data(), clientFlags_);
  }

  if (clientFlags_ & CLIENT_SSL) {
    if (net_.WritePacket(auth.data(), auth.size()) != 0 || net_.Flush() != 0) {
      net_.NetClose();
      return false;
    }
    net_.SslConnect(sslKey_, sslCert_, sslCa_, sslCaPath_, sslCipher_, connectTimeout_);
    if (net_.TransportKind() != vioSsl) {
      clientFlags_ &= ~CLIENT_SSL;
      ssl_ = false;
      ReportSslError();
      return false;
    }
  }

  const std::string userName = user_.substr(0, kMaxUserName);
  auth.insert(auth.end(), userName.begin(), userName.end());
  auth.push_back(0);
  if (password_.empty()) {
    auth.push_back(0);
  } else if ((serverCapabilities_ & CLIENT_SECURE_CONNECTION) && server410_) {
    auth.insert(auth.end(), 8, 'x');
    auth.push_back(0);
  } else if (serverCapabilities_ & CLIENT_SECURE_CONNECTION) {
    const TSha1Digest answer = SecureScramble(scramble_, password_);
    auth.push_back(20);
    auth.insert(auth.end(), answer.begin(), answer.end());
  } else {
    const std::string answer = OldScramble(std::string_view(scramble_).substr(0, 8), password_);
    auth.insert(auth.end(), answer.begin(), answer.end());
    auth.push_back(0);
  }
  if (!database_.empty() && (serverCapabilities_ & CLIENT_CONNECT_WITH_DB)) {
    const std::string name = database_.substr(0, kMaxDatabaseName);
    auth.insert(auth.end(), name.begin(), name.end());
  }
  auth.push_back(0);
  if (net_.WritePacket(auth.data(), auth.size()) != 0 || net_.Flush() != 0) {
    net_.NetClose();
    return false;
  }

  if (!ReadAuthReply(password_)) {
    net_.NetClose();
    return false;
  }
  net_.SetCompress((clientFlags_ & CLIENT_COMPRESS) != 0);
  status_ = statusReady;

  if (!database_.empty() && !(serverCapabilities_ & CLIENT_CONNECT_WITH_DB)) {
    if (SimpleCommand(COM_INIT_DB, database_, false, false) != 0) {
      net_.NetClose();
      return false;
    }
  }
  return true;
}

bool TMysqlClient::ReadAuthReply(const std::string& password) {
  long length = net_.SafeRead(clientFlags_);
  if (length == -1) return false;
  const unsigned char* reply = net_.ReadPosition();
  const bool secure = (serverCapabilities_ & CLIENT_SECURE_CONNECTION) != 0;
  std::string answer;
  if (server410_) {
    if (!(secure && length == 24 && reply[0] != 0)) return true;
    const auto stage =
        SecondStageAnswer(std::string_view(reinterpret_cast<const char*>(reply), 24), password);
    answer.assign(stage.begin(), stage.end());
  } else {
    if (!(length == 1 && reply[0] == 0xFE && secure)) return true;
    // The account has an old-style password: answer with the old scheme.
    answer = OldScramble(std::string_view(scramble_).substr(0, 8), password);
    answer.push_back('\0');
  }
  if (net_.WritePacket(answer.data(), answer.size()) != 0 || net_.Flush() != 0) {
    SetClientError(CR_SERVER_LOST);
    return false;
  }
  return net_.SafeRead(clientFlags_) != -1;
}

void TMysqlClient::ReportSslError() {
  const char* file = nullptr;
  const char* data = nullptr;
  int line = 0, flags = 0;
  unsigned long code = ERR_get_error_all(&file, &line, nullptr, &data, &flags);
  if (code == 0) {
    // The peer went away without a TLS alert: still a failure to report.
    if (ErrorNumber() == 0) SetClientError(CR_SERVER_LOST);
    return;
  }
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  std::string message = "OpenSSL: ";
  message += text;
  message += ":";
  message += file ? file : "";
  message += ":" + std::to_string(line) + ":";
  message += (data && (flags & ERR_TXT_STRING)) ? data : "";
  message += "\\n";
  SetError(static_cast<int>(code), message);
}
