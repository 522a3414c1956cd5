// TMysqlClient: construction, settings, and opening a connection (greeting,
// capability flags, SSL switch, authentication, database selection).
#include <openssl/err.h>
#include <openssl/x509.h>

#include <fstream>
#include <sstream>

#include "mysql/client/client_errors.h"
#include "mysql/client/handshake.h"
#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "mysql/client/wire_format.h"

TMysqlClient::TMysqlClient() = default;

TMysqlClient::~TMysqlClient() {
  Close();
  // A result that outlives us must not reach back into a freed client.
  if (activeStreamedResult_) activeStreamedResult_->DetachClient();
}

// Setters call this when a change can only apply to a new handshake, so the next RealConnect or
// automatic reconnect opens with the new value.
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
  // File settings only matter to a TLS handshake, so the connection is closed for them only while
  // SSL is on. The cipher and public key file never close it; they are read at the next connect.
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

void TMysqlClient::SetSslVerifyServerCert(bool on) {
  if (on == sslVerifyServerCert_) return;
  if (ssl_) CloseConnectionOnSettingChange();
  sslVerifyServerCert_ = on;
}

void TMysqlClient::SetServerPublicKeyFile(const std::string& file) { serverPublicKeyFile_ = file; }

void TMysqlClient::SetCompress(bool on) {
  if (on == compress_) return;
  CloseConnectionOnSettingChange();
  compress_ = on;
}

void TMysqlClient::SetMultiStatements(bool on) {
  // Both flags move together through SetClientFlags, which closes the connection only if the flag
  // word actually changes.
  const std::uint32_t both = CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;
  SetClientFlags(on ? (clientFlags_ | both) : (clientFlags_ & ~both));
}

void TMysqlClient::SetClientError(int number) { SetError(number, ClientErrorText(number)); }

// Wraps ConnectLocked in the optional lock. TryReconnect calls ConnectLocked directly from inside
// a command.
bool TMysqlClient::RealConnect(const std::string& host, const std::string& user, const std::string& password,
                               const std::string& database, int port, const std::string& pipeName, bool allowTcp,
                               std::uint32_t clientFlags) {
  TOptionalLock guard(*this);
  return ConnectLocked(host, user, password, database, port, pipeName, allowTcp, clientFlags);
}

bool TMysqlClient::ConnectLocked(const std::string& host, const std::string& user, const std::string& password,
                                 const std::string& database, int port, const std::string& pipeName,
                                 bool allowTcp, std::uint32_t clientFlags) {
  // An open connection is reported as success, and the new parameters are ignored.
  if (net_.Connected()) return true;
  // An empty host reuses the stored one, so a reconnect still has a target. With neither host,
  // false is returned without any error being set.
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
    // If the transport is not a pipe after the attempt, namedPipe_ is turned off, so later
    // connects go straight to TCP.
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
  // Only protocol versions 10 and 9 are accepted; any other first byte fails with a message naming
  // it and 10.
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
  // Marks a 4.1.0 server, which keeps secure-connection capability below even without a second
  // scramble part, and which authentication and the login packet also take into account.
  server410_ = serverVersion_.rfind("4.1.0", 0) == 0;
  threadId_ = greeting.threadId;
  scramble_ = greeting.scramble;
  // A greeting that lacks these fields leaves the previous capabilities, language and status in
  // place.
  if (greeting.hasCapabilities) serverCapabilities_ = greeting.capabilities;
  if (greeting.hasLanguageAndStatus) {
    serverLanguage_ = greeting.language;
    serverStatus_ = greeting.status;
    warningCount_ = 0;
    if (!greeting.hasSecondScramble && !server410_) serverCapabilities_ &= ~CLIENT_SECURE_CONNECTION;
  }

  // Final client flags; they are kept for reconnects.
  TFlagChoiceInput choiceInput;
  choiceInput.requested = clientFlags_;
  choiceInput.serverCapabilities = serverCapabilities_;
  choiceInput.ssl = ssl_;
  choiceInput.compress = compress_;
  choiceInput.database = !database_.empty();
  // The choice also decides SSL, so ssl_ is overwritten and the new value persists for later
  // connects.
  const TFlagChoice choice = ChooseClientFlags(choiceInput);
  clientFlags_ = choice.flags;
  ssl_ = choice.ssl;

  // With SSL, a short login header is sent first in clear and then TLS starts on the same
  // connection, so the full login packet below travels encrypted.
  if (clientFlags_ & CLIENT_SSL) {
    const std::string header = LoginHeader(clientFlags_, serverLanguage_);
    if (net_.WritePacket(header.data(), header.size()) != 0 || net_.Flush() != 0) {
      net_.NetClose();
      return false;
    }
    net_.SslConnect(sslKey_, sslCert_, sslCa_, sslCaPath_, sslCipher_, connectTimeout_, sslVerifyServerCert_, host_);
    if (net_.TransportKind() != vioSsl) {
      // A failed TLS start clears both the SSL flag and the setting, so a later connect does not
      // ask for SSL unless SetUseSsl turns it back on.
      clientFlags_ &= ~CLIENT_SSL;
      ssl_ = false;
      ReportSslError();
      return false;
    }
  }

  TAuthSettings settings;
  settings.password = password_;
  settings.secureTransport = net_.TransportKind() == vioSsl;
  settings.allowClearPassword = allowClearPassword_;
  settings.server410 = server410_;
  settings.secureConnection = (serverCapabilities_ & CLIENT_SECURE_CONNECTION) != 0;
  settings.pluginAuth = (clientFlags_ & CLIENT_PLUGIN_AUTH) != 0;
  // The key file is read only when plugin authentication is in use. A file that cannot be opened
  // fails the connect with an authentication-plugin error.
  if (settings.pluginAuth && !serverPublicKeyFile_.empty()) {
    std::ifstream file(serverPublicKeyFile_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
      SetError(CR_AUTH_PLUGIN_ERR, "Authentication plugin 'caching_sha2_password' reported error: cannot read the "
                                   "public key file " + serverPublicKeyFile_);
      net_.NetClose();
      return false;
    }
    settings.serverPublicKeyPem = text.str();
  }
  TAuthExchange exchange(std::move(settings), greeting.authPlugin, scramble_);
  // The exchange can fail before any packet is sent; the connect then ends with the exchange's own
  // error number and message.
  if (exchange.InitialFailure().kind == TAuthStep::Fail) {
    SetError(exchange.InitialFailure().error, exchange.InitialFailure().message);
    net_.NetClose();
    return false;
  }

  TLoginFields login;
  login.flags = clientFlags_;
  login.serverCapabilities = serverCapabilities_;
  login.characterSet = serverLanguage_;
  login.server410 = server410_;
  login.user = user_;
  login.password = password_;
  login.scramble = scramble_;
  login.database = database_;
  login.pluginName = exchange.PluginName();
  // The plugin's first answer is carried in the login packet itself; any later rounds go through
  // ReadAuthReply.
  login.pluginAnswer = exchange.InitialAnswer();
  const std::string loginPacket = BuildLoginPacket(login);
  if (net_.WritePacket(loginPacket.data(), loginPacket.size()) != 0 || net_.Flush() != 0) {
    net_.NetClose();
    return false;
  }

  if (!ReadAuthReply(exchange)) {
    net_.NetClose();
    return false;
  }
  // Compression starts only after authentication, so every handshake packet above is sent
  // uncompressed.
  net_.SetCompress((clientFlags_ & CLIENT_COMPRESS) != 0);
  status_ = statusReady;

  // Servers without CLIENT_CONNECT_WITH_DB get the database through a separate COM_INIT_DB, sent
  // with no retry.
  if (!database_.empty() && !(serverCapabilities_ & CLIENT_CONNECT_WITH_DB)) {
    if (SimpleCommand(COM_INIT_DB, database_, false, false) != 0) {
      net_.NetClose();
      return false;
    }
  }
  return true;
}

// Runs the authentication rounds: each server packet goes to the exchange, which says to send
// bytes, to wait for another packet, to fail or to finish. On Done the last packet is applied as
// an OK packet, which updates status, affected rows and info. A read error returns false, leaving
// net_'s error in place.
bool TMysqlClient::ReadAuthReply(TAuthExchange& exchange) {
  for (;;) {
    const long length = net_.SafeRead(clientFlags_);
    if (length == -1) return false;
    const unsigned char* reply = net_.ReadPosition();
    const TAuthStep step =
        exchange.OnServerPacket(std::string_view(reinterpret_cast<const char*>(reply), static_cast<std::size_t>(length)));
    switch (step.kind) {
      case TAuthStep::Done:
        authPlugin_ = exchange.PluginName();
        ApplyOkPacket(reply, static_cast<std::size_t>(length));
        return true;
      case TAuthStep::Fail:
        SetError(step.error, step.message);
        return false;
      case TAuthStep::Read:
        break;
      case TAuthStep::Send:
        // Each step is flushed at once because the loop's next read waits for the server's answer
        // to it.
        if (net_.WritePacket(step.bytes.data(), step.bytes.size()) != 0 || net_.Flush() != 0) {
          SetClientError(CR_SERVER_LOST);
          return false;
        }
        break;
    }
  }
}

// Builds "OpenSSL: text:file:line:detail" from the oldest queued error, using the certificate
// verification result as the detail when the error carries no text of its own.
void TMysqlClient::ReportSslError() {
  const char* file = nullptr;
  const char* data = nullptr;
  int line = 0, flags = 0;
  unsigned long code = ERR_get_error_all(&file, &line, nullptr, &data, &flags);
  // The queue owns file and data: copy them before clearing it.
  const std::string fileName = file ? file : "";
  const std::string detailText = (data && (flags & ERR_TXT_STRING)) ? data : "";
  ERR_clear_error();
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
  message += fileName;
  message += ":" + std::to_string(line) + ":";
  std::string detail = detailText;
  const long verifyResult = net_.Vio().SslVerifyResult();
  if (detail.empty() && verifyResult != X509_V_OK) detail = X509_verify_cert_error_string(verifyResult);
  message += detail;
  message += "\\n";
  SetError(CR_SSL_CONNECTION_ERROR, message);
}
