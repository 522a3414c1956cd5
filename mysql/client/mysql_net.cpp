/*
 * Frames packets over a vio transport in one heap buffer used for both writing and reading.
 * Outgoing packets get a 3-byte little-endian length and a sequence number, gather in the buffer,
 * and go out when it fills or on Flush. Incoming packets are read header first, then body. With
 * compression on, each physical write is wrapped in a 7-byte header carrying the compressed and
 * original lengths. Reads inflate whole blocks, then hand out the inner packets one at a time,
 * keeping leftover bytes counted in remaining_. StartSession must allocate the buffer before any
 * I/O, and a header whose sequence number is not the expected one fails the read.
 */
#include "mysql/client/mysql_net.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "mysql/client/client_errors.h"
#include "mysql/client/wire_format.h"

namespace {

constexpr std::size_t kCompressedHeader = 7;
constexpr std::size_t kPlainHeader = 4;
// Blocks shorter than this are sent uncompressed.
constexpr std::size_t kMinCompressLength = 50;
constexpr std::size_t kBufferLimit = 0x1000000;

// Little-endian, low three bytes only: v=300 stores 2C 01 00.
void Store3(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
}

std::uint32_t Load3(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }

}  // namespace

TMysqlNet::TMysqlNet() = default;

TMysqlNet::~TMysqlNet() { std::free(buffer_); }

int TMysqlNet::NetConnect(TVioKind kind, const std::string& host, const std::string& pipeName, int port,
                          int timeout, bool allowTcp) {
  // An already open connection is left as it is and reported as success.
  if (vio_.kind() != vioClosed) return 0;
  int rc = vio_.VioConnect(kind, host, pipeName, port, timeout, allowTcp);
  if (rc != 0) return rc;
  // vioConnectFailed here means the buffer could not be allocated after the transport opened.
  return StartSession() ? 0 : vioConnectFailed;
}

// Closes any current transport, then reads from and writes to the given bytes instead of a socket.
void TMysqlNet::NetOpenOnBytes(std::string bytes) {
  NetClose();
  vio_.OpenOnBytes(std::move(bytes));
  StartSession();
}

bool TMysqlNet::StartSession() {
  std::free(buffer_);
  buffer_ = static_cast<unsigned char*>(std::malloc(kInitialBufferSize));
  if (!buffer_) {
    vio_.VioClose();
    vio_.SetError(CR_OUT_OF_MEMORY, ClientErrorText(CR_OUT_OF_MEMORY));
    return false;
  }
  bufferSize_ = kInitialBufferSize;
  writePos_ = readPos_ = buffer_;
  packetNumber_ = 0;
  compress_ = false;
  decompressedLength_ = kInitialBufferSize;
  rawReadOffset_ = 0;
  remaining_ = 0;
  protocolVersion_ = 10;
  state_ = 0;
  savedByte_ = 0;
  return true;
}

int TMysqlNet::NetClose() {
  if (vio_.kind() == vioClosed) return 0;
  int status = vio_.VioClose();
  std::free(buffer_);
  buffer_ = writePos_ = readPos_ = nullptr;
  bufferSize_ = 0;
  remaining_ = 0;
  state_ = 0;
  return status;
}

// Restarts sequence numbering at 0 for a new command and drops any bytes not yet flushed.
void TMysqlNet::Clear() {
  packetNumber_ = 0;
  writePos_ = buffer_;
}

int TMysqlNet::WritePacket(const void* data, std::size_t length) {
  // Payloads of kMaxPacketLength or more are refused, not split.
  if (length >= kMaxPacketLength) {
    vio_.SetErrorNumber(ER_NET_PACKET_TOO_LARGE);
    return 1;
  }
  unsigned char header[kPlainHeader];
  Store3(header, static_cast<std::uint32_t>(length));
  // Under compression the inner sequence byte is 0, and the number goes in the block header that
  // RealWrite writes.
  header[3] = compress_ ? 0 : packetNumber_++;
  if (WriteBuffered(header, sizeof header) != 0) return 1;
  return WriteBuffered(static_cast<const unsigned char*>(data), length);
}

int TMysqlNet::WriteCommand(std::uint8_t command, const void* argument, std::size_t length) {
  if (length >= kMaxPacketLength) {
    vio_.SetErrorNumber(ER_NET_PACKET_TOO_LARGE);
    return 1;
  }
  unsigned char header[kPlainHeader + 1];
  // The length counts the command byte: a 5-byte argument gives length 6. The command is flushed
  // at once.
  Store3(header, static_cast<std::uint32_t>(length + 1));
  header[3] = compress_ ? 0 : packetNumber_++;
  header[4] = command;
  if (WriteBuffered(header, sizeof header) != 0) return 1;
  if (WriteBuffered(static_cast<const unsigned char*>(argument), length) != 0) return 1;
  return Flush();
}

// When data exceeds the free space, the buffer is filled, written whole, and reused from its
// start. Example: size 16 with 10 used and 20 more bytes: 6 are copied, 16 are written, then 14
// are copied.
int TMysqlNet::WriteBuffered(const unsigned char* data, std::size_t n) {
  if (!buffer_) return 1;
  for (;;) {
    std::size_t free = static_cast<std::size_t>(buffer_ + bufferSize_ - writePos_);
    if (n <= free) break;
    std::memcpy(writePos_, data, free);
    data += free;
    n -= free;
    if (RealWrite(buffer_, static_cast<std::size_t>(bufferSize_)) != 0) return 1;
    writePos_ = buffer_;
  }
  if (n) std::memcpy(writePos_, data, n);
  writePos_ += n;
  return 0;
}

int TMysqlNet::Flush() {
  if (!buffer_ || writePos_ == buffer_) return 0;
  int rc = RealWrite(buffer_, static_cast<std::size_t>(writePos_ - buffer_));
  writePos_ = buffer_;
  return rc;
}

int TMysqlNet::RealWrite(const unsigned char* data, std::size_t n) {
  if (vio_.kind() == vioClosed) return -1;
  // state_ is 2 while writing and 1 while reading; ShrinkBuffer acts only when it is 0.
  state_ = 2;
  std::vector<unsigned char> block;
  if (compress_) {
    std::vector<unsigned char> compressed;
    std::uint32_t originalLength = 0;
    if (n >= kMinCompressLength) {
      uLongf size = compressBound(static_cast<uLong>(n));
      compressed.resize(size);
      // The compressed form is used only when strictly smaller. Otherwise originalLength stays 0,
      // which marks the body as uncompressed.
      if (compress(compressed.data(), &size, data, static_cast<uLong>(n)) == Z_OK && size < n) {
        compressed.resize(size);
        originalLength = static_cast<std::uint32_t>(n);
      } else {
        compressed.clear();
      }
    }
    const unsigned char* body = originalLength ? compressed.data() : data;
    const std::size_t bodyLength = originalLength ? compressed.size() : n;
    block.resize(kCompressedHeader + bodyLength);
    Store3(block.data(), static_cast<std::uint32_t>(bodyLength));
    block[3] = packetNumber_++;
    Store3(block.data() + 4, originalLength);
    std::memcpy(block.data() + kCompressedHeader, body, bodyLength);
    data = block.data();
    n = block.size();
  }
  int retries = 0;
  while (n > 0) {
    long sent = vio_.VioWrite(data, n);
    if (sent <= 0) {
      // A failed write is retried up to twice when nonblocking or when the transport says to
      // retry. An interrupted write is retried without counting.
      if ((vio_.nonBlocking() || vio_.ShouldRetry()) && retries < 2) {
        ++retries;
        continue;
      }
      if (vio_.WasInterrupted()) continue;
      break;
    }
    data += sent;
    n -= static_cast<std::size_t>(sent);
  }
  state_ = 0;
  // Returns 2 when some bytes could not be sent.
  return n == 0 ? 0 : 2;
}

// Loops until n bytes arrive. retries belongs to the caller, so a header and its body share one
// budget of two. A zero-byte read (end of stream) fails at once.
bool TMysqlNet::ReadExactly(unsigned char* into, std::size_t n, int& retries) {
  while (n > 0) {
    long got = vio_.VioRead(into, n);
    if (got <= 0) {
      if (got < 0 && vio_.ShouldRetry() && retries < 2) {
        ++retries;
        continue;
      }
      if (got < 0 && vio_.WasInterrupted()) continue;
      return false;
    }
    into += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool TMysqlNet::GrowBuffer(std::size_t size) {
  if (size >= kBufferLimit) {
    vio_.SetErrorNumber(ER_NET_PACKET_TOO_LARGE);
    return false;
  }
  // Rounds up to a multiple of 4096: 5000 becomes 8192. Both positions return to the buffer start;
  // a failed realloc keeps the old buffer.
  size = (size + 4095) / 4096 * 4096;
  auto* grown = static_cast<unsigned char*>(std::realloc(buffer_, size));
  if (!grown) return false;
  buffer_ = grown;
  readPos_ = writePos_ = buffer_;
  bufferSize_ = static_cast<int>(size);
  return true;
}

long TMysqlNet::RealRead(std::uint32_t* uncompressedLength) {
  if (vio_.kind() == vioClosed || !buffer_) return -1;
  state_ = 1;
  const std::size_t headerSize = compress_ ? kCompressedHeader : kPlainHeader;
  unsigned char header[kCompressedHeader];
  int retries = 0;
  // A header whose sequence byte differs from packetNumber_ fails the read.
  if (!ReadExactly(header, headerSize, retries) || header[3] != packetNumber_) {
    state_ = 0;
    return -1;
  }
  ++packetNumber_;
  const std::uint32_t length = Load3(header);
  const std::uint32_t original = compress_ ? Load3(header + 4) : 0;
  if (uncompressedLength) *uncompressedLength = original;
  // Room for the larger of the two lengths, so a block inflated in place fits, after the
  // rawReadOffset_ bytes kept in front. The extra byte holds ReadPacket's zero terminator.
  const std::size_t needed = std::max(length, original) + static_cast<std::size_t>(rawReadOffset_);
  if (needed >= static_cast<std::size_t>(bufferSize_) && !GrowBuffer(needed + 1)) {
    state_ = 0;
    return -1;
  }
  bool ok = ReadExactly(buffer_ + rawReadOffset_, length, retries);
  state_ = 0;
  return ok ? static_cast<long>(length) : -1;
}

long TMysqlNet::ReadPacket() {
  if (!compress_) {
    rawReadOffset_ = 0;
    long length = RealRead(nullptr);
    readPos_ = buffer_;
    // The payload is zero-terminated just past its end.
    if (length != -1) buffer_[length] = 0;
    return length;
  }
  long result = ReadCompressedPacket();
  if (result != -1) {
    // The terminator overwrites the next inner packet's first byte, so that byte is saved and
    // restored on the next call.
    savedByte_ = readPos_[result];
    readPos_[result] = 0;
  }
  return result;
}

long TMysqlNet::ReadCompressedPacket() {
  if (remaining_ > 0) buffer_[decompressedLength_ - remaining_] = savedByte_;
  for (;;) {
    if (remaining_ > 0) {
      unsigned char* data = buffer_ + decompressedLength_ - remaining_;
      // Fewer than 4 kept bytes cannot hold an inner header, so another block is read.
      if (remaining_ >= 4) {
        const long innerLength = Load3(data);
        if (innerLength >= static_cast<long>(kMaxPacketLength)) {
          // Refused as soon as it is announced rather than after 16 MiB of it.
          vio_.SetErrorNumber(ER_NET_PACKET_TOO_LARGE);
          return -1;
        }
        // A whole inner packet is handed out in place: with 100 bytes remaining and an inner
        // length of 40, readPos_ points past its header and 56 bytes remain.
        if (remaining_ - 4 >= innerLength) {
          readPos_ = data + 4;
          remaining_ -= innerLength + 4;
          return innerLength;
        }
      }
      // A partial packet moves to the front, and the next block is appended after it.
      if (data != buffer_) std::memmove(buffer_, data, static_cast<std::size_t>(remaining_));
      decompressedLength_ = remaining_;
      rawReadOffset_ = decompressedLength_;
    } else {
      rawReadOffset_ = 0;
      decompressedLength_ = 0;
    }
    std::uint32_t original = 0;
    long bodyLength = RealRead(&original);
    if (bodyLength == -1) return -1;
    if (original != 0) {
      // Inflates into a temporary buffer, then copies over the compressed bytes. A failure or a
      // length mismatch is reported as a lost server.
      std::unique_ptr<unsigned char[]> inflated(new (std::nothrow) unsigned char[original]);
      uLongf size = original;
      if (!inflated ||
          uncompress(inflated.get(), &size, buffer_ + rawReadOffset_, static_cast<uLong>(bodyLength)) != Z_OK ||
          size != original) {
        vio_.SetError(CR_SERVER_LOST, ClientErrorText(CR_SERVER_LOST));
        return -1;
      }
      std::memcpy(buffer_ + rawReadOffset_, inflated.get(), original);
      bodyLength = original;
    }
    decompressedLength_ += bodyLength;
    remaining_ += bodyLength;
  }
}

long TMysqlNet::SafeRead(std::uint32_t clientFlags) {
  long length = ReadPacket();
  // A failed or empty read aborts the transport and drops any buffered bytes.
  if (length <= 0) {
    // Whatever follows is out of step or refused: drop it rather than read it.
    vio_.VioClose(TVioClose::Abort);
    remaining_ = 0;
    // An oversized packet maps to CR_NET_PACKET_TOO_LARGE; anything else maps to CR_SERVER_LOST.
    const int number = vio_.ErrorNumber() == ER_NET_PACKET_TOO_LARGE ? CR_NET_PACKET_TOO_LARGE : CR_SERVER_LOST;
    vio_.SetError(number, ClientErrorText(number));
    return -1;
  }
  // A first byte of 0xFF marks an error packet, whose number and text become the connection's
  // error; -1 is returned then too.
  if (readPos_[0] != 0xFF) return length;
  TServerError error = ParseErrorPacket(readPos_, static_cast<std::size_t>(length), protocolVersion_, clientFlags);
  vio_.SetError(error.number, error.message);
  return -1;
}

bool TMysqlNet::ShrinkBuffer() {
  // Shrinks only between reads and writes, and only a buffer grown beyond the initial size.
  if (state_ != 0 || bufferSize_ <= kInitialBufferSize) return true;
  // Undelivered decompressed bytes would be lost by a shrink: keep the buffer.
  if (compress_ && remaining_ > 0) return true;
  auto* shrunk = static_cast<unsigned char*>(std::realloc(buffer_, kInitialBufferSize));
  if (!shrunk) return false;
  buffer_ = readPos_ = writePos_ = shrunk;
  bufferSize_ = kInitialBufferSize;
  return true;
}

void TMysqlNet::SslConnect(const std::string& keyFile, const std::string& certFile, const std::string& caFile,
                           const std::string& caPath, std::string& cipher, int timeout, bool verifyServerCert,
                           const std::string& host) {
  vio_.SslConnect(keyFile, certFile, caFile, caPath, cipher, timeout, verifyServerCert, host);
  // A failed TLS switch closes the connection.
  if (vio_.kind() != vioSsl) NetClose();
}
