// TMysqlVio: the byte stream under the packet layer. One TCP/IP socket to the
// server, optionally switched to TLS after the first handshake packet. It holds
// the connection's last error, which every layer above reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "mysql/client/socket_handle.h"

typedef struct ssl_st SSL;

// vioMemory reads bytes held in memory instead of a socket (OpenOnBytes).
enum TVioKind : std::uint8_t { vioClosed = 0, vioTcpIp = 1, vioNamedPipe = 3, vioSsl = 4, vioMemory = 5 };

// VioConnect results.
enum : int {
  vioOk = 0,
  vioSocketLibraryFailed = -1,
  vioSslNotDirect = -2,
  vioConnectFailed = -6,
  vioHostOrTimeout = -7,
  vioNoSocket = -8,
  vioPipeFailed = -9,
  vioAlreadyOpen = -20,
};

// How VioClose ends a stream: briefly read what the peer still sends, so it
// sees an orderly close, or drop the connection at once (the stream is out of
// step, or the peer keeps sending what we refused).
enum class TVioClose { Drain, Abort };

class TMysqlVio {
 public:
  TMysqlVio();
  ~TMysqlVio();
  TMysqlVio(const TMysqlVio&) = delete;
  TMysqlVio& operator=(const TMysqlVio&) = delete;

  int VioConnect(TVioKind kind, const std::string& host, const std::string& pipeName, int port,
                 int connectTimeout, bool allowTcp);
  // Bytes read (> 0); 0 or less at end of stream or on error.
  long VioRead(void* buffer, std::size_t size);
  // Bytes written; 0 or less on error.
  long VioWrite(const void* data, std::size_t size);
  // Draining is bounded in bytes and time: a peer that keeps sending cannot
  // hold the close up.
  int VioClose(TVioClose how = TVioClose::Drain);
  // Opens the stream on bytes already in memory: reads take them in order and
  // then see the end of the stream; writes are accepted and dropped. Lets the
  // packet layer be driven by recorded or generated server bytes (fuzz targets).
  void OpenOnBytes(std::string bytes);

  int SetBlocking(bool blocking);
  int SetNoDelay();
  int SetKeepAlive(bool on);
  bool PollRead(int seconds);
  bool ShouldRetry() const;
  bool WasInterrupted() const;

  // Switches an open TCP/IP stream to TLS 1.2 or later; kind() is vioSsl afterwards on
  // success. `cipher` names the allowed ciphers (empty: OpenSSL's defaults) and receives
  // the negotiated cipher's name. The server's certificate is verified when a CA file or
  // path is given or verifyServerCert is set; verifyServerCert also checks it names host.
  void SslConnect(const std::string& keyFile, const std::string& certFile, const std::string& caFile,
                  const std::string& caPath, std::string& cipher, int timeout, bool verifyServerCert = false,
                  const std::string& host = std::string());
  // The certificate check's result of the last failed switch (X509_V_OK when it passed).
  long SslVerifyResult() const { return sslVerifyResult_; }

  TVioKind kind() const { return kind_; }
  int socket() const { return socket_.Get(); }
  bool nonBlocking() const { return (modeFlags_ & 1) != 0; }
  int ErrorNumber() const { return errorNumber_; }
  const std::string& ErrorMessage() const { return errorMessage_; }
  void SetErrorNumber(int number) { errorNumber_ = number; }
  void SetErrorMessage(const std::string& message);
  void SetError(int number, const std::string& message) {
    errorNumber_ = number;
    SetErrorMessage(message);
  }
  // The platform error code of the last socket call.
  int LastSocketError() const { return lastSocketError_; }

 private:
  struct SslConnector;
  void ResetAfterFailedConnect();
  long ReadSocket(void* buffer, std::size_t size);
  void DrainPeer();

  TSocketHandle socket_;
  std::uint32_t modeFlags_ = 0;
  TVioKind kind_ = vioClosed;
  std::string errorMessage_;
  int errorNumber_ = 0;
  SSL* ssl_ = nullptr;
  std::unique_ptr<SslConnector> sslConnector_;
  int connectTimeout_ = 0;
  int lastSocketError_ = 0;
  long sslVerifyResult_ = 0;

  // Read-ahead: small reads (packet headers) are served from here, so one
  // packet costs one system call rather than two.
  static constexpr std::size_t kReadAheadSize = 16384;
  std::unique_ptr<unsigned char[]> readAhead_;
  std::size_t readAheadStart_ = 0, readAheadEnd_ = 0;

  std::string memoryBytes_;
  std::size_t memoryPosition_ = 0;
};

// True when the TLS library can be used. OpenSSL is linked, so this only
// initialises it once.
bool LoadSslLibraries();
void UnloadSslLibraries();
