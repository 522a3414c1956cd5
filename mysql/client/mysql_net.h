// TMysqlNet: the packet layer. Frames outgoing packets with length and sequence
// number, collects incoming packets into one growable buffer, runs the
// compressed form of the protocol through zlib and recognises error packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mysql/client/mysql_vio.h"

class TMysqlNet {
 public:
  static constexpr int kInitialBufferSize = 8192;
  static constexpr std::uint32_t kMaxPacketLength = 0xFFFFFF;  // this length and above is not supported

  TMysqlNet();
  ~TMysqlNet();
  TMysqlNet(const TMysqlNet&) = delete;
  TMysqlNet& operator=(const TMysqlNet&) = delete;

  int NetConnect(TVioKind kind, const std::string& host, const std::string& pipeName, int port, int timeout,
                 bool allowTcp);
  int NetClose();
  // Opens the packet layer on server bytes held in memory (TMysqlVio::OpenOnBytes).
  void NetOpenOnBytes(std::string bytes);
  // Queues one packet; nothing is sent until Flush. 0 on success.
  int WritePacket(const void* data, std::size_t length);
  // Sends a command packet (command byte + argument) and flushes. 0 on success.
  int WriteCommand(std::uint8_t command, const void* argument, std::size_t length);
  int Flush();
  // Payload length of the next packet, or -1. The payload is at ReadPosition(),
  // followed by a zero byte, until the next read.
  long ReadPacket();
  // ReadPacket that turns failures and error packets into the error state:
  // payload length (at least 1), or -1.
  long SafeRead(std::uint32_t clientFlags);
  void Clear();
  bool ShrinkBuffer();
  void SetCompress(bool on) { compress_ = on; }
  bool Compress() const { return compress_; }
  void SslConnect(const std::string& keyFile, const std::string& certFile, const std::string& caFile,
                  const std::string& caPath, std::string& cipher, int timeout, bool verifyServerCert = false,
                  const std::string& host = std::string());

  bool Connected() const { return vio_.kind() != vioClosed; }
  TVioKind TransportKind() const { return vio_.kind(); }
  TMysqlVio& Vio() { return vio_; }

  int ErrorNumber() const { return vio_.ErrorNumber(); }
  const std::string& ErrorMessage() const { return vio_.ErrorMessage(); }
  void SetError(int number, const std::string& message) { vio_.SetError(number, message); }
  void SetErrorNumber(int number) { vio_.SetErrorNumber(number); }

  unsigned char* ReadPosition() const { return readPos_; }
  std::uint8_t PacketNumber() const { return packetNumber_; }
  void SetPacketNumber(std::uint8_t n) { packetNumber_ = n; }
  int ProtocolVersion() const { return protocolVersion_; }
  void SetProtocolVersion(int version) { protocolVersion_ = version; }
  int BufferSize() const { return bufferSize_; }

 private:
  int WriteBuffered(const unsigned char* data, std::size_t n);
  int RealWrite(const unsigned char* data, std::size_t n);
  long RealRead(std::uint32_t* uncompressedLength);
  bool ReadExactly(unsigned char* into, std::size_t n, int& retries);
  bool GrowBuffer(std::size_t size);
  long ReadCompressedPacket();
  // The buffer and the framing state of a newly opened stream; false without memory.
  bool StartSession();

  TMysqlVio vio_;
  bool compress_ = false;
  std::uint8_t state_ = 0;  // 0 idle, 1 reading, 2 writing
  unsigned char* buffer_ = nullptr;
  std::uint8_t packetNumber_ = 0;
  int bufferSize_ = 0;
  unsigned char* writePos_ = nullptr;
  unsigned char* readPos_ = nullptr;
  long decompressedLength_ = 0;
  long rawReadOffset_ = 0;
  long remaining_ = 0;
  unsigned char savedByte_ = 0;
  int protocolVersion_ = 10;
};
