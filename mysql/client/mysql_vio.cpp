/*
 * Provides the byte stream under the packet layer, over an IPv4 TCP socket, an OpenSSL session on
 * that socket, or a byte string in memory. VioConnect resolves the host, connects without
 * blocking, waits within the timeout for the server's greeting (or for the connection when there
 * is no timeout), and then puts the socket back into blocking mode. SslConnect can then wrap that
 * socket in TLS, after which reads and writes go through the SSL object. VioRead serves small
 * reads from a read-ahead buffer filled by ReadSocket. VioClose ends whatever is open and resets
 * kind, mode flags, read-ahead and memory bytes, so the object can be opened again.
 */
#include "mysql/client/mysql_vio.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "mysql/client/client_errors.h"

namespace {

// TLS writes go through write(2), which raises SIGPIPE on a closed peer. Block
// the signal on this thread for the call and swallow one that became pending.
class SigpipeGuard {
 public:
  // Records whether SIGPIPE was pending before blocking it, so the destructor consumes only a
  // SIGPIPE raised during the guarded call; an earlier one is delivered once the old mask returns.
  SigpipeGuard() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old_);
  }
  ~SigpipeGuard() {
    if (!wasPending_) {
      sigset_t pipeOnly;
      sigemptyset(&pipeOnly);
      sigaddset(&pipeOnly, SIGPIPE);
      const timespec noWait{0, 0};
      // A zero timeout takes each pending SIGPIPE without waiting and stops as soon as none is
      // left.
      while (sigtimedwait(&pipeOnly, nullptr, &noWait) > 0) {
      }
    }
    // Restored only after consuming, because unblocking first would deliver the signal just
    // swallowed.
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t old_;
  bool wasPending_ = false;
};

// A verify callback that overrides every check's result, so the handshake never fails on the
// certificate.
int AcceptEveryCertificate(int /*preverified*/, X509_STORE_CTX* /*store*/) { return 1; }

}  // namespace

// Owns the SSL_CTX that SSL objects are made from; VioClose releases it only after freeing the SSL
// object.
struct TMysqlVio::SslConnector {
  SSL_CTX* context = nullptr;
  ~SslConnector() {
    if (context) SSL_CTX_free(context);
  }
};

bool LoadSslLibraries() {
  // A function-local static runs initialisation once, safely across threads; a failed result is
  // cached and not retried.
  static const bool loaded = OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                                              nullptr) == 1;
  return loaded;
}

void UnloadSslLibraries() {}

TMysqlVio::TMysqlVio() = default;

TMysqlVio::~TMysqlVio() {
  if (kind_ != vioClosed) VioClose();
  if (ssl_) SSL_free(ssl_);
}

void TMysqlVio::SetErrorMessage(const std::string& message) {
  // Messages longer than kMaxErrorMessage bytes are cut to that length.
  errorMessage_ = message.size() > kMaxErrorMessage ? message.substr(0, kMaxErrorMessage) : message;
}

// The connection never completed, so the socket is simply closed: no TLS goodbye and no drain.
void TMysqlVio::ResetAfterFailedConnect() {
  socket_.Reset();
  kind_ = vioClosed;
  modeFlags_ = 0;
}

int TMysqlVio::VioConnect(TVioKind kind, const std::string& host, const std::string& pipeName, int port,
                          int connectTimeout, bool allowTcp) {
  // A second connect fails without touching the open stream.
  if (kind_ != vioClosed) return vioAlreadyOpen;
  connectTimeout_ = connectTimeout;
  // TLS is entered only through SslConnect on an open TCP/IP stream.
  if (kind == vioSsl) return vioSslNotDirect;
  // Named pipes do not exist here; a pipe request falls back to TCP/IP when allowed.
  if (kind == vioNamedPipe && !allowTcp) {
    SetError(CR_NAMEDPIPEOPEN_ERROR, FormatClientError(CR_NAMEDPIPEOPEN_ERROR, ".", "MySQL", 2u));
    return vioPipeFailed;
  }
  if (port == 0) port = 3306;
  const std::string hostName = host.empty() ? "localhost" : host;

  // TSocketHandle closes the descriptor on every early return until it is moved into socket_;
  // SOCK_CLOEXEC keeps it out of exec'd children.
  TSocketHandle handle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int fd = handle.Get();
  if (!handle.Valid()) {
    lastSocketError_ = errno;
    SetError(CR_IPSOCK_ERROR, FormatClientError(CR_IPSOCK_ERROR, lastSocketError_));
    return vioNoSocket;
  }

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // A dotted IPv4 address is used as given; anything else is resolved, and the first IPv4 result
  // is taken.
  if (inet_pton(AF_INET, hostName.c_str(), &address.sin_addr) != 1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(hostName.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
      // Stores getaddrinfo's own result code, not errno.
      lastSocketError_ = rc;
      SetError(CR_UNKNOWN_HOST, FormatClientError(CR_UNKNOWN_HOST, hostName.c_str(), rc));
      return vioHostOrTimeout;
    }
    address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }

  // kind_ is set first because SetBlocking refuses a closed stream.
  socket_ = std::move(handle);
  kind_ = vioTcpIp;
  SetBlocking(false);
  // A non-blocking connect usually returns EINPROGRESS; whether it succeeded is judged after the
  // poll.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
    lastSocketError_ = errno;
    ResetAfterFailedConnect();
    SetError(CR_CONN_HOST_ERROR, FormatClientError(CR_CONN_HOST_ERROR, hostName.c_str(), lastSocketError_));
    return vioConnectFailed;
  }
  SetNoDelay();
  SetKeepAlive(true);

  // The server speaks first, so with a timeout we wait for its greeting to be
  // readable. A refused or failed connection is reported at once with its own
  // error rather than as a readable socket.
  pollfd waitFor{fd, static_cast<short>(connectTimeout != 0 ? POLLIN : POLLOUT), 0};
  // Without a timeout, poll waits indefinitely for writability, which means the connection is
  // established.
  const int waitMs = connectTimeout != 0 ? connectTimeout * 1000 : -1;
  int ready;
  do {
    ready = ::poll(&waitFor, 1, waitMs);
  } while (ready < 0 && errno == EINTR);
  int connectError = 0;
  socklen_t errorSize = sizeof connectError;
  // SO_ERROR reveals a refused or failed connect even when poll reported the socket ready.
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &connectError, &errorSize);
  if (ready <= 0 || connectError != 0) {
    // Example: a timeout of 5 with no greeting means ready is 0 after 5000 ms, giving ETIMEDOUT
    // and vioHostOrTimeout; a refusal sets connectError with ready > 0, giving vioConnectFailed.
    lastSocketError_ = connectError != 0 ? connectError : (ready == 0 ? ETIMEDOUT : errno);
    ResetAfterFailedConnect();
    SetError(CR_CONN_HOST_ERROR, FormatClientError(CR_CONN_HOST_ERROR, hostName.c_str(), lastSocketError_));
    return connectError != 0 && ready > 0 ? vioConnectFailed : vioHostOrTimeout;
  }

  SetBlocking(true);
  readAheadStart_ = readAheadEnd_ = 0;
  errorMessage_.clear();
  errorNumber_ = 0;
  return vioOk;
}

long TMysqlVio::ReadSocket(void* buffer, std::size_t size) {
  if (kind_ == vioMemory) {
    // Returns 0 once every byte has been taken, which callers see as the end of the stream.
    const std::size_t n = std::min(size, memoryBytes_.size() - memoryPosition_);
    std::memcpy(buffer, memoryBytes_.data() + memoryPosition_, n);
    memoryPosition_ += n;
    return static_cast<long>(n);
  }
  if (kind_ == vioSsl) {
    SigpipeGuard guard;
    int n = SSL_read(ssl_, buffer, static_cast<int>(size));
    // Failures are returned as the negated SSL_get_error code, so, like a failed recv, the result
    // is 0 or less.
    if (n <= 0) return -SSL_get_error(ssl_, n);
    return n;
  }
  long n;
  do {
    n = ::recv(socket_.Get(), buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) lastSocketError_ = errno;
  return n;
}

long TMysqlVio::VioRead(void* buffer, std::size_t size) {
  if (kind_ == vioClosed || kind_ == vioNamedPipe) return -1;
  if (size == 0) return 0;
  // Refilled only when empty. A read of kReadAheadSize or more bypasses the buffer. Example: a
  // 4-byte header read pulls in up to 16384 bytes, and the next payload read is served from them.
  if (readAheadStart_ == readAheadEnd_) {
    if (size >= kReadAheadSize) return ReadSocket(buffer, size);
    if (!readAhead_) readAhead_.reset(new unsigned char[kReadAheadSize]);
    long n = ReadSocket(readAhead_.get(), kReadAheadSize);
    if (n <= 0) return n;
    readAheadStart_ = 0;
    readAheadEnd_ = static_cast<std::size_t>(n);
  }
  // May return fewer bytes than asked for, so callers needing an exact count must loop.
  std::size_t n = std::min(size, readAheadEnd_ - readAheadStart_);
  std::memcpy(buffer, readAhead_.get() + readAheadStart_, n);
  readAheadStart_ += n;
  return static_cast<long>(n);
}

long TMysqlVio::VioWrite(const void* data, std::size_t size) {
  if (kind_ == vioClosed || kind_ == vioNamedPipe) return -1;
  // Writes on a memory stream are reported as fully written and then dropped.
  if (kind_ == vioMemory) return static_cast<long>(size);
  if (kind_ == vioSsl) {
    SigpipeGuard guard;
    return SSL_write(ssl_, data, static_cast<int>(size));
  }
  // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE here; only the TLS path needs
  // SigpipeGuard.
  long n = ::send(socket_.Get(), data, size, MSG_NOSIGNAL);
  if (n < 0) lastSocketError_ = errno;
  return n;
}

int TMysqlVio::VioClose(TVioClose how) {
  int status = 0;
  if (kind_ == vioTcpIp || kind_ == vioSsl) {
    // Non-blocking first: neither the TLS goodbye nor the drain may wait on a
    // peer that does not read or keeps sending.
    SetBlocking(false);
    // Say goodbye on the TLS layer while the socket is still ours.
    if (ssl_) {
      SigpipeGuard guard;
      SSL_shutdown(ssl_);
    }
    // Sends the end of our data while reading is still possible, so the drain can collect the
    // peer's goodbye.
    if (::shutdown(socket_.Get(), SHUT_WR) != 0) status = -1;
    if (how == TVioClose::Drain) DrainPeer();
    if (socket_.Reset() != 0) status = -1;
  }
  // The SSL object is freed whatever the kind, and its context after it.
  if (ssl_) {
    SSL_free(ssl_);
    ssl_ = nullptr;
    sslConnector_.reset();
  }
  kind_ = vioClosed;
  modeFlags_ = 0;
  readAheadStart_ = readAheadEnd_ = 0;
  memoryBytes_.clear();
  memoryPosition_ = 0;
  return status;
}

void TMysqlVio::DrainPeer() {
  // Enough for the server's goodbye after a quit, not for a flood.
  constexpr std::size_t kMaxDrainBytes = 65536;
  constexpr auto kMaxDrainTime = std::chrono::milliseconds(200);
  const auto deadline = std::chrono::steady_clock::now() + kMaxDrainTime;
  std::size_t drained = 0;
  char discard[4096];
  // Stops at whichever comes first: 64 KiB discarded, 200 ms gone, the peer closing, or an error.
  // EAGAIN after a ready poll is retried until the deadline.
  while (drained < kMaxDrainBytes) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd waitFor{socket_.Get(), POLLIN, 0};
    const int ready = ::poll(&waitFor, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const long n = ::recv(socket_.Get(), discard, sizeof discard, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
}

void TMysqlVio::OpenOnBytes(std::string bytes) {
  // Opening on bytes closes any live connection first.
  if (kind_ != vioClosed) VioClose();
  memoryBytes_ = std::move(bytes);
  memoryPosition_ = 0;
  kind_ = vioMemory;
  errorMessage_.clear();
  errorNumber_ = 0;
}

int TMysqlVio::SetBlocking(bool blocking) {
  if (kind_ == vioClosed) return -1;
  if (kind_ == vioNamedPipe) return 0;
  const std::uint32_t old = modeFlags_;
  // Bit 0 of modeFlags_ records non-blocking mode; fcntl is called only when that bit changes.
  modeFlags_ = blocking ? (modeFlags_ & ~1u) : (modeFlags_ | 1u);
  if (old == modeFlags_) return 0;
  int flags = fcntl(socket_.Get(), F_GETFL, 0);
  if (flags < 0) return -1;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return fcntl(socket_.Get(), F_SETFL, flags) < 0 ? -1 : 0;
}

int TMysqlVio::SetNoDelay() {
  int on = 1;
  return setsockopt(socket_.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 ? -1 : 0;
}

int TMysqlVio::SetKeepAlive(bool on) {
  int value = on ? 1 : 0;
  return setsockopt(socket_.Get(), SOL_SOCKET, SO_KEEPALIVE, &value, sizeof value);
}

bool TMysqlVio::PollRead(int seconds) {
  // Memory and pipe streams always count as readable, and so do bytes already in the read-ahead
  // buffer, without polling.
  if (kind_ == vioNamedPipe || kind_ == vioMemory) return true;
  if (kind_ == vioClosed) return false;
  if (readAheadStart_ != readAheadEnd_) return true;
  pollfd waitFor{socket_.Get(), POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&waitFor, 1, seconds * 1000);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (waitFor.revents & POLLIN) != 0;
}

bool TMysqlVio::ShouldRetry() const {
  // These errno values mean the last socket call can be tried again; lastSocketError_ keeps its
  // value until another failing call.
  if (kind_ == vioClosed) return false;
  return lastSocketError_ == EINTR || lastSocketError_ == EAGAIN || lastSocketError_ == EWOULDBLOCK ||
         lastSocketError_ == EINPROGRESS;
}

bool TMysqlVio::WasInterrupted() const { return lastSocketError_ == EINTR; }

void TMysqlVio::SslConnect(const std::string& keyFile, const std::string& certFile, const std::string& caFile,
                           const std::string& caPath, std::string& cipher, int timeout, bool verifyServerCert,
                           const std::string& host) {
  if (kind_ == vioClosed || kind_ == vioNamedPipe) return;
  if (!LoadSslLibraries()) return;
  // Reset, so SslVerifyResult reports only this attempt.
  sslVerifyResult_ = X509_V_OK;
  ERR_clear_error();

  auto connector = std::make_unique<SslConnector>();
  // Any failure closes the TCP socket, so a failed switch leaves no usable connection; the
  // connector is freed when the function returns.
  auto fail = [&] {
    socket_.Reset();
    kind_ = vioClosed;
    modeFlags_ = 0;
  };
  connector->context = SSL_CTX_new(TLS_client_method());
  if (!connector->context) return fail();
  SSL_CTX* context = connector->context;
  if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) return fail();
  // A list that names no usable cipher must not fall back to the defaults.
  if (!cipher.empty() && SSL_CTX_set_cipher_list(context, cipher.c_str()) != 1) return fail();
  // With a CA to check against (or name checking asked for), a certificate that does not
  // verify ends the handshake; without, the certificate is looked at but never refused.
  const bool verify = verifyServerCert || !caFile.empty() || !caPath.empty();
  // With a null callback, SSL_VERIFY_PEER aborts the handshake on a bad chain; with
  // AcceptEveryCertificate the chain is still checked, but every result is overridden.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, verify ? nullptr : AcceptEveryCertificate);
  if (!certFile.empty()) {
    // The key defaults to the certificate file, so one PEM file can hold both.
    const std::string& key = keyFile.empty() ? certFile : keyFile;
    if (SSL_CTX_use_certificate_file(context, certFile.c_str(), SSL_FILETYPE_PEM) <= 0 ||
        SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) <= 0 ||
        !SSL_CTX_check_private_key(context))
      return fail();
  }
  // The system's default locations are tried when the given ones fail to load; only when both fail
  // does the switch fail.
  if (SSL_CTX_load_verify_locations(context, caFile.empty() ? nullptr : caFile.c_str(),
                                    caPath.empty() ? nullptr : caPath.c_str()) != 1 &&
      SSL_CTX_set_default_verify_paths(context) != 1)
    return fail();

  SSL* ssl = SSL_new(context);
  if (!ssl) return fail();
  // kind_ stays closed through the handshake and becomes vioSsl only on success.
  kind_ = vioClosed;
  SSL_clear(ssl);
  SSL_set_fd(ssl, socket_.Get());
  SSL_set_connect_state(ssl);
  if (verifyServerCert) {
    // An address is matched against the certificate's IP entries, a name against its DNS names.
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // set1_ip_asc accepts only an address literal; anything else is checked as a DNS name by
    // SSL_set1_host.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1 && SSL_set1_host(ssl, host.c_str()) != 1) {
      SSL_free(ssl);
      return fail();
    }
    // Clears the entry the rejected address parse may have left, so it is not mistaken for a later
    // failure.
    ERR_clear_error();
    // Server name indication is sent only for names: not bracketed IPv6, not strings made only of
    // digits and dots.
    if (!host.empty() && host[0] != '[' && host.find_first_not_of("0123456789.") != std::string::npos)
      SSL_set_tlsext_host_name(ssl, host.c_str());
  }
  int result;
  {
    SigpipeGuard guard;
    // Want-read and want-write results are retried; any other result ends the loop.
    for (;;) {
      result = SSL_do_handshake(ssl);
      if (result > 0) break;
      int reason = SSL_get_error(ssl, result);
      if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE) break;
    }
  }
  if (result == 1) {
    // The timeout becomes the session's lifetime in seconds.
    if (SSL_SESSION* session = SSL_get_session(ssl)) SSL_SESSION_set_timeout(session, timeout);
    ssl_ = ssl;
    sslConnector_ = std::move(connector);
    kind_ = vioSsl;
    readAheadStart_ = readAheadEnd_ = 0;
    SetNoDelay();
    SetKeepAlive(true);
    // The caller's cipher string is overwritten with the negotiated cipher's name.
    cipher = SSL_CIPHER_get_name(SSL_get_current_cipher(ssl));
    if (X509* peer = SSL_get1_peer_certificate(ssl)) X509_free(peer);
    return;
  }
  // Saved before the SSL object is freed; it stays X509_V_OK when the handshake failed for reasons
  // other than the certificate.
  sslVerifyResult_ = SSL_get_verify_result(ssl);
  SSL_free(ssl);
  fail();
}
