// TMysqlClient: one connection to a MySQL server. Connecting and
// authenticating (client_connect.cpp), commands and their replies
// (client_commands.cpp), and reading result sets (client_results.cpp).
// Failures are reported through return values and ErrorNumber/ErrorMessage.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mysql/client/client_flags.h"
#include "mysql/client/client_lock.h"
#include "mysql/client/escape_string.h"
#include "mysql/client/mysql_field.h"
#include "mysql/client/mysql_net.h"

class TMysqlResult;
class TAuthExchange;

class TMysqlClient {
 public:
  TMysqlClient();
  ~TMysqlClient();
  TMysqlClient(const TMysqlClient&) = delete;
  TMysqlClient& operator=(const TMysqlClient&) = delete;

  // --- Connecting ---
  bool RealConnect(const std::string& host, const std::string& user, const std::string& password,
                   const std::string& database, int port, const std::string& pipeName, bool allowTcp,
                   std::uint32_t clientFlags);
  void SetClientFlags(std::uint32_t flags);
  void SetUseSsl(bool on);
  void SetSslCert(const std::string& file);
  void SetSslKey(const std::string& file);
  void SetSslCa(const std::string& file);
  void SetSslCaPath(const std::string& path);
  void SetSslCipher(const std::string& cipher);
  // Checks that the server's certificate names the host it was reached by.
  void SetSslVerifyServerCert(bool on);
  // caching_sha2_password's RSA public key (PEM file); without it the key is asked of
  // the server when a password must travel over a connection without TLS.
  void SetServerPublicKeyFile(const std::string& file);
  // Lets mysql_clear_password send the password (over TLS only).
  void SetAllowClearPassword(bool on) { allowClearPassword_ = on; }
  void SetCompress(bool on);
  void SetMultiStatements(bool on);
  void SetConnectTimeout(int seconds) { connectTimeout_ = seconds; }
  void SetReconnect(bool on) { reconnect_ = on; }
  void SetNamedPipe(bool on) { namedPipe_ = on; }
  void SetNullLength(int length) { nullLength_ = length; }
  // Off: every local-file request of the server is refused. On (the default):
  // only a file named by a LOAD DATA/XML LOCAL INFILE statement of the text
  // just sent is sent; any other request is refused.
  void SetLocalInfile(bool on) { localInfile_ = on; }

  // --- Commands ---
  // Runs a statement. With store the whole result is read at once, otherwise
  // it is streamed. Statements without rows give none; success tells whether
  // the statement ran without error.
  std::unique_ptr<TMysqlResult> Query(const std::string& sql, bool store, bool& success);
  std::unique_ptr<TMysqlResult> NextResult(bool store, bool& success);
  bool MoreResults() const { return (serverStatus_ & SERVER_MORE_RESULTS_EXISTS) != 0; }
  bool Ping();
  bool SelectDb(const std::string& database);
  void Close();
  // With thread safety on, a command keeps the client's lock until its result
  // has been read: a stored result when the command returns, a streamed one
  // when its last row has been read or it is freed, and the further results of
  // a multi-statement text when the last has been read (by NextResult on the
  // same thread). Switching it off waits for the command holding the lock.
  void SetThreadSafe(bool on);

  // --- State ---
  bool Connected() const { return net_.Connected(); }
  int ErrorNumber() const { return net_.ErrorNumber(); }
  const std::string& ErrorMessage() const { return net_.ErrorMessage(); }
  const std::string& ServerVersion() const { return serverVersion_; }
  std::uint32_t ServerCapabilities() const { return serverCapabilities_; }
  std::uint32_t ServerStatus() const { return serverStatus_; }
  // How text must be escaped for this connection now: it follows the
  // NO_BACKSLASH_ESCAPES bit of the last status the server sent.
  TEscapeMode EscapeMode() const {
    return (serverStatus_ & SERVER_STATUS_NO_BACKSLASH_ESCAPES) ? TEscapeMode::QuotesDoubled
                                                                : TEscapeMode::Backslashes;
  }
  int ServerLanguage() const { return serverLanguage_; }
  std::uint32_t ThreadId() const { return threadId_; }
  std::uint32_t ClientFlags() const { return clientFlags_; }
  std::int64_t AffectedRows() const { return affectedRows_; }
  std::int64_t InsertId() const { return insertId_; }
  int WarningCount() const { return warningCount_; }
  std::int64_t ExtraInfo() const { return extraInfo_; }
  const std::string& Info() const { return info_; }
  int Status() const { return status_; }
  bool Reconnect() const { return reconnect_; }
  bool Compressed() const { return net_.Compress(); }
  bool UsingSsl() const { return net_.TransportKind() == vioSsl; }
  const std::string& SslCipher() const { return sslCipher_; }
  bool SslVerifyServerCert() const { return sslVerifyServerCert_; }
  // The plugin that authenticated the connection (empty without plugin authentication).
  const std::string& AuthPlugin() const { return authPlugin_; }
  bool ThreadSafe() const { return threadSafe_.load(); }
  const std::string& Host() const { return host_; }
  const std::string& User() const { return user_; }
  const std::string& Database() const { return database_; }
  int Port() const { return port_; }
  int ConnectTimeout() const { return connectTimeout_; }
  int NullLength() const { return nullLength_; }
  const std::string& Scramble() const { return scramble_; }
  TMysqlNet& Net() { return net_; }

  enum : int { statusReady = 0, statusGetResult = 1, statusUseResult = 2 };

 private:
  friend class TMysqlResult;

  // Holds the client's lock while thread safe is on.
  class TOptionalLock {
   public:
    explicit TOptionalLock(TMysqlClient& client) : lock_(client.threadSafe_.load() ? &client.lock_ : nullptr) {
      if (lock_) lock_->Lock();
    }
    ~TOptionalLock() {
      if (lock_) lock_->Unlock();
    }
    TOptionalLock(const TOptionalLock&) = delete;
    TOptionalLock& operator=(const TOptionalLock&) = delete;
    bool Locked() const { return lock_ != nullptr; }

   private:
    TClientLock* lock_;
  };

  // Under the lock, at the end of a command: keep one level of the lock while
  // the command's rows or results are still to be read, give it back once they
  // are not.
  void HoldLockWhileResultsPending(const TOptionalLock& guard);
  // A result ended its stream (on any thread): give the held level back when
  // nothing else is pending.
  void ReleaseHeldLockWhenDone();

  bool ConnectLocked(const std::string& host, const std::string& user, const std::string& password,
                     const std::string& database, int port, const std::string& pipeName, bool allowTcp,
                     std::uint32_t clientFlags);
  // Runs the authentication exchange after the login packet; true only on an OK packet.
  bool ReadAuthReply(TAuthExchange& exchange);
  void ReportSslError();
  void CloseConnectionOnSettingChange();

  int SimpleCommand(std::uint8_t command, const std::string& argument, bool retry, bool skipReply);
  bool TryReconnect();
  int ReadQueryResult();
  bool SendLocalFile(const std::string& fileName);
  // Ends the transfer the server asked for without reading any file.
  bool RefuseLocalFile(const std::string& fileName, bool disabled);
  void ApplyOkPacket(const unsigned char* data, std::size_t length);
  void FreeFields();
  void SetError(int number, const std::string& message) { net_.SetError(number, message); }
  void SetClientError(int number);
  std::unique_ptr<TMysqlResult> FetchResult(bool store, bool& success);

  // Result reading (client_results.cpp).
  bool ReadFieldDescriptions(int columnCount);
  // True when column descriptions wait for their rows; 2014 when not in step.
  bool ResultPending();
  std::unique_ptr<TMysqlResult> StoreResult();
  std::unique_ptr<TMysqlResult> UseResult();

  TMysqlNet net_;
  std::string host_, user_, password_, pipeName_, database_;
  int port_ = 3306;
  std::string scramble_;
  std::uint32_t threadId_ = 0;
  std::int64_t affectedRows_ = 0;
  std::int64_t insertId_ = 0;
  int status_ = statusReady;
  bool reconnect_ = true;
  bool namedPipe_ = false;
  bool allowTcp_ = false;
  int connectTimeout_ = 30;
  bool compress_ = true;
  std::uint32_t clientFlags_ = kDefaultClientFlags;
  std::string serverVersion_;
  std::uint32_t serverCapabilities_ = 0;
  std::uint32_t serverStatus_ = SERVER_STATUS_AUTOCOMMIT;
  int serverLanguage_ = 0;
  std::int64_t extraInfo_ = 0;
  std::string info_;
  int fieldCount_ = 0;
  std::vector<TMysqlField> fields_;
  TMysqlResult* activeStreamedResult_ = nullptr;
  bool ssl_ = false;
  bool server410_ = false;
  // Read without the lock by every command, so atomic. The lock itself lives
  // as long as the client: a thread may be waiting on it when the flag changes.
  std::atomic<bool> threadSafe_{false};
  TClientLock lock_;
  bool lockHeldForResults_ = false;  // changed only under the lock
  int nullLength_ = 0;
  std::string sslKey_, sslCert_, sslCipher_, sslCa_, sslCaPath_;
  int warningCount_ = 0;
  bool localInfile_ = true;
  // Files the statement text just sent may be asked for, each once.
  std::vector<std::string> localInfileNames_;
  bool sslVerifyServerCert_ = false;
  bool allowClearPassword_ = false;
  std::string serverPublicKeyFile_;
  std::string authPlugin_;
};
