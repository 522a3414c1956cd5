// A scripted MySQL server on a loopback port, for what a real server will not
// do: odd greetings, broken sequence numbers, malformed packets. The script
// runs on the first accepted connection in a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;

namespace testsupport {

class FakeServer {
 public:
  FakeServer();
  ~FakeServer();

  int port() const { return port_; }

  // Script steps, run in order once Start() is called.
  FakeServer& Send(std::string bytes);
  FakeServer& SendPacket(std::uint8_t sequence, const std::string& payload);
  // Reads one plain packet; its payload is kept for Received().
  FakeServer& ReadPacket();
  // Reads exactly n raw bytes, kept for Received() too.
  FakeServer& ReadBytes(std::size_t n);
  FakeServer& Pause(int milliseconds);
  // Sends `chunk` over and over until the client goes away or the server stops.
  FakeServer& Flood(std::string chunk);
  FakeServer& CloseConnection();
  // Answers the client's TLS handshake; later steps run over TLS. With no files a
  // self-signed certificate for "localhost" made on the spot is presented. maxVersion
  // (TLS1_1_VERSION and the like; 0: any) plays an outdated server. A failed handshake
  // ends the script.
  FakeServer& StartTls(const std::string& certFile = "", const std::string& keyFile = "", int maxVersion = 0);
  // Accepts and keeps the connection open, silent, until destruction.
  FakeServer& StaySilent();
  // Listens but never accepts (nor answers).
  void Start();

  // Payloads read by ReadPacket steps, once the script has run.
  std::vector<std::string> Received();

 private:
  void Run();
  int listener_ = -1;
  int port_ = 0;
  std::vector<std::function<bool(int)>> steps_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> received_;
  std::atomic<bool> stop_{false};
  bool silent_ = false;
  // The connection's TLS session after StartTls (the script's thread only).
  std::shared_ptr<ssl_st> ssl_;
  bool SendBytes(int fd, const std::string& bytes);
  bool ReadBytesInto(int fd, char* into, std::size_t n);
};

// A plain packet: 3-byte length, sequence number, payload.
std::string Frame(std::uint8_t sequence, const std::string& payload);

// A greeting payload. An empty secondScramble leaves out everything after the
// capabilities' place when `full` is false.
struct GreetingSpec {
  int protocol = 10;
  std::string version = "5.5.5-10.11.0-Fake";
  std::uint32_t threadId = 42;
  std::string scramble = "abcdefgh" "ijklmnopqrst";  // 8 + 12 bytes
  std::uint16_t capabilities = 0xF7FF & ~0x0800 & ~0x0020;  // no SSL, no compression
  int language = 8;
  std::uint16_t status = 2;
  bool withLanguageAndStatus = true;
  bool withSecondScramble = true;
};
std::string Greeting(const GreetingSpec& spec);

// An OK packet payload with the given affected rows and insert id.
std::string OkPayload(std::uint64_t affectedRows = 0, std::uint64_t insertId = 0, std::uint16_t status = 2);

}  // namespace testsupport
