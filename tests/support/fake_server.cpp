/*
 * Implements the scripted loopback server. Each builder call appends a step closure to steps_, and
 * Start runs them on a thread of its own against the first accepted connection. A step returns
 * false to end the script early. After that, or after the last step, the connection is kept open
 * until the destructor sets stop_; incoming bytes are drained unless silent_ is set. Sends and
 * reads go through SendBytes and ReadBytesInto, which switch to the TLS session once a StartTls
 * step has stored ssl_. Frame, Greeting and OkPayload build the wire bytes the steps send.
 */
#include "fake_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

// Loops because send may write only part of the buffer. MSG_NOSIGNAL turns a closed peer into a
// false return instead of a SIGPIPE.
bool SendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    long n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Each chunk waits at most 10 seconds for data. A timeout, an error or the peer closing (recv
// returning 0) gives false and leaves `into` partly filled.
bool ReadAll(int fd, char* into, std::size_t n) {
  while (n > 0) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;
    long got = ::recv(fd, into, n, 0);
    if (got <= 0) return false;
    into += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// A self-signed certificate and its key in a fresh server context.
SSL_CTX* SelfSignedContext() {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  // A fresh 2048-bit RSA key signs its own certificate, so the subject name is also used as the
  // issuer name.
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from 60 seconds before now until an hour ahead, so small clock differences do not make
  // it not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  SSL_CTX_use_certificate(context, cert);
  SSL_CTX_use_PrivateKey(context, key);
  // The context holds its own references to the certificate and key, so the local ones are
  // released here and the caller owns only the context.
  X509_free(cert);
  EVP_PKEY_free(key);
  return context;
}

}  // namespace

// The length is the low three bytes of the payload size, little-endian. For example, a 300-byte
// payload with sequence 1 gives the header bytes 2C 01 00 01. Only the low 24 bits of the size are
// written.
std::string Frame(std::uint8_t sequence, const std::string& payload) {
  std::string out;
  const std::size_t n = payload.size();
  out += static_cast<char>(n & 0xFF);
  out += static_cast<char>((n >> 8) & 0xFF);
  out += static_cast<char>((n >> 16) & 0xFF);
  out += static_cast<char>(sequence);
  return out + payload;
}

// Fields in order: protocol byte, NUL-terminated version, 4-byte little-endian thread id (42 gives
// 2A 00 00 00), first 8 scramble bytes and a NUL, 2 capability bytes. Then, if asked, language, 2
// status bytes and 13 zero bytes. Then, if also asked, the rest of the scramble and a NUL.
std::string Greeting(const GreetingSpec& spec) {
  std::string g;
  g += static_cast<char>(spec.protocol);
  g += spec.version;
  g += '\0';
  for (int i = 0; i < 4; ++i) g += static_cast<char>((spec.threadId >> (8 * i)) & 0xFF);
  g += spec.scramble.substr(0, 8);
  g += '\0';
  g += static_cast<char>(spec.capabilities & 0xFF);
  g += static_cast<char>(spec.capabilities >> 8);
  // Returning here ends the greeting right after the capabilities, so withSecondScramble only
  // matters when withLanguageAndStatus is set.
  if (!spec.withLanguageAndStatus) return g;
  g += static_cast<char>(spec.language);
  g += static_cast<char>(spec.status & 0xFF);
  g += static_cast<char>(spec.status >> 8);
  g += std::string(13, '\0');
  if (!spec.withSecondScramble) return g;
  // Takes up to 12 bytes from the ninth on. A scramble shorter than 8 bytes makes substr throw
  // std::out_of_range here.
  g += spec.scramble.substr(8, 12);
  g += '\0';
  return g;
}

// The payload starts with a 0x00 byte, then holds affected rows and insert id as length-coded
// integers, 2 little-endian status bytes and 2 trailing zero bytes.
std::string OkPayload(std::uint64_t affectedRows, std::uint64_t insertId, std::uint16_t status) {
  std::string p(1, '\0');
  auto lengthCoded = [&p](std::uint64_t v) {
    // Values under 251 take one byte. Larger ones take 0xFE and 8 little-endian bytes, e.g. 300
    // becomes FE 2C 01 00 00 00 00 00 00.
    if (v < 251) {
      p += static_cast<char>(v);
    } else {
      p += static_cast<char>(0xFE);
      for (int i = 0; i < 8; ++i) p += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
  };
  lengthCoded(affectedRows);
  lengthCoded(insertId);
  p += static_cast<char>(status & 0xFF);
  p += static_cast<char>(status >> 8);
  p += std::string(2, '\0');
  return p;
}

// Binds to loopback with port 0 left in the zeroed address, so the system picks a free port;
// getsockname then reads that port back into port_.
FakeServer::FakeServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0)
    throw std::runtime_error("fake server: cannot listen");
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
}

// stop_ ends the accept loop, a Flood step and the keep-open loop, which all poll in 50 ms slices,
// so join can return. The listener is closed only after the thread is done with it.
FakeServer::~FakeServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

FakeServer& FakeServer::Send(std::string bytes) {
  // The step keeps its own copy of the bytes plus `this`, so the FakeServer must outlive the
  // thread; the destructor's join guarantees that.
  steps_.push_back([this, bytes](int fd) { return SendBytes(fd, bytes); });
  return *this;
}

FakeServer& FakeServer::SendPacket(std::uint8_t sequence, const std::string& payload) {
  return Send(Frame(sequence, payload));
}

FakeServer& FakeServer::ReadPacket() {
  steps_.push_back([this](int fd) {
    unsigned char header[4];
    if (!ReadBytesInto(fd, reinterpret_cast<char*>(header), 4)) return false;
    // Builds the 3-byte little-endian length from the header. The sequence byte header[3] is
    // neither checked nor kept.
    std::size_t n = header[0] | (header[1] << 8) | (header[2] << 16);
    std::string payload(n, '\0');
    if (!ReadBytesInto(fd, payload.data(), n)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back(payload);
    return true;
  });
  return *this;
}

FakeServer& FakeServer::ReadBytes(std::size_t n) {
  steps_.push_back([this, n](int fd) {
    std::string bytes(n, '\0');
    if (!ReadBytesInto(fd, bytes.data(), n)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back(bytes);
    return true;
  });
  return *this;
}

FakeServer& FakeServer::Pause(int milliseconds) {
  steps_.push_back([milliseconds](int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return true;
  });
  return *this;
}

// Polls for writability in 50 ms slices and sends without blocking. EAGAIN just retries, while any
// other send error ends the script. When stop_ is set the loop exits and the step returns false,
// so no later step runs.
FakeServer& FakeServer::Flood(std::string chunk) {
  steps_.push_back([this, chunk](int fd) {
    while (!stop_) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) return false;
    }
    return false;
  });
  return *this;
}

// shutdown rather than close, so the descriptor stays valid for Run's final close. Returning false
// ends the script.
FakeServer& FakeServer::CloseConnection() {
  steps_.push_back([](int fd) {
    ::shutdown(fd, SHUT_RDWR);
    return false;
  });
  return *this;
}

// Builds a fresh context on each run. With maxVersion set it also drops the security level to 0
// and lifts the minimum version, so outdated protocol versions can be negotiated.
FakeServer& FakeServer::StartTls(const std::string& certFile, const std::string& keyFile, int maxVersion) {
  steps_.push_back([this, certFile, keyFile, maxVersion](int fd) {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(nullptr, SSL_CTX_free);
    if (certFile.empty()) {
      context.reset(SelfSignedContext());
    } else {
      context.reset(SSL_CTX_new(TLS_server_method()));
      if (SSL_CTX_use_certificate_chain_file(context.get(), certFile.c_str()) != 1 ||
          SSL_CTX_use_PrivateKey_file(context.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return false;
    }
    if (maxVersion != 0) {
      SSL_CTX_set_security_level(context.get(), 0);
      SSL_CTX_set_min_proto_version(context.get(), 0);
      SSL_CTX_set_max_proto_version(context.get(), maxVersion);
    }
    std::shared_ptr<SSL> ssl(SSL_new(context.get()), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    pollfd p{fd, POLLIN, 0};
    // Waits up to 10 seconds for the client's first handshake bytes before the blocking
    // SSL_accept.
    if (::poll(&p, 1, 10000) <= 0 || SSL_accept(ssl.get()) != 1) return false;
    // Stored only after a successful handshake; from then on SendBytes and ReadBytesInto go
    // through it. The context can be freed at scope end because the SSL object holds its own
    // reference.
    ssl_ = ssl;
    return true;
  });
  return *this;
}

bool FakeServer::SendBytes(int fd, const std::string& bytes) {
  if (!ssl_) return SendAll(fd, bytes);
  // An empty write counts as success without calling SSL_write. Otherwise a single SSL_write must
  // accept every byte.
  return bytes.empty() || SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size())) ==
                              static_cast<int>(bytes.size());
}

bool FakeServer::ReadBytesInto(int fd, char* into, std::size_t n) {
  if (!ssl_) return ReadAll(fd, into, n);
  while (n > 0) {
    // Polls only when OpenSSL has no decrypted bytes buffered, because bytes already read into the
    // session would never wake poll on the socket.
    if (SSL_pending(ssl_.get()) == 0) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return false;
    }
    const int got = SSL_read(ssl_.get(), into, static_cast<int>(n));
    if (got <= 0) return false;
    into += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

FakeServer& FakeServer::StaySilent() {
  silent_ = true;
  return *this;
}

// Call only after the script is built: the thread reads steps_ without a lock.
void FakeServer::Start() { thread_ = std::thread([this] { Run(); }); }

// Waits for a connection in 50 ms slices so the destructor's stop_ can end the wait; if no client
// comes, no step runs.
void FakeServer::Run() {
  int fd = -1;
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      fd = ::accept(listener_, nullptr, nullptr);
      break;
    }
  }
  // A failed accept (-1), or stopping before a client came, leaves nothing to close.
  if (fd < 0) return;
  for (auto& step : steps_)
    if (!step(fd)) break;
  // Keep the connection open until the client is done with it.
  while (!stop_) {
    pollfd p{fd, POLLIN, 0};
    // Unless silent_ is set, incoming bytes are read and dropped, and the loop ends when the
    // client closes. When silent, readable data stays unread and the loop polls until stop_.
    if (::poll(&p, 1, 50) > 0 && !silent_) {
      char sink[256];
      if (::recv(fd, sink, sizeof sink, 0) <= 0) break;
    }
  }
  // The TLS session is freed before the socket it uses is closed.
  ssl_.reset();
  ::close(fd);
}

// Returns a copy taken under the lock, so it may be called while the script is still running.
std::vector<std::string> FakeServer::Received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

}  // namespace testsupport
