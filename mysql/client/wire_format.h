// Parsing of the server's packets (greeting, OK, error, EOF) and of
// length-coded values, on byte strings, with every read bounds-checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reads a packet payload front to back. A read past the end yields zeros and
// clears ok(), so a parser checks once at the end instead of at every step.
class TPacketReader {
 public:
  TPacketReader(const unsigned char* data, std::size_t length) : pos_(data), end_(data + length) {}

  bool ok() const { return ok_; }
  std::size_t Remaining() const { return static_cast<std::size_t>(end_ - pos_); }
  bool AtEnd() const { return pos_ >= end_; }
  const unsigned char* Position() const { return pos_; }

  std::uint8_t Byte();
  std::uint16_t UInt16();
  std::uint32_t UInt24();
  std::uint32_t UInt32();
  std::uint64_t UInt64();
  void Skip(std::size_t n);
  std::string_view Bytes(std::size_t n);
  // Up to the next zero byte (consumed) or the end of the packet.
  std::string_view ZeroTerminated();
  // Length-coded integer; -1 for the NULL marker 0xFB.
  std::int64_t NetFieldLength64();
  // The low 32 bits of a length-coded integer; -1 for NULL.
  std::int64_t NetFieldLength() {
    std::int64_t v = NetFieldLength64();
    return v < 0 ? v : static_cast<std::int64_t>(static_cast<std::uint32_t>(v));
  }
  // A length-coded string; isNull is set for the NULL marker.
  std::string_view LengthCodedString(bool* isNull = nullptr);

 private:
  bool Need(std::size_t n);
  const unsigned char* pos_;
  const unsigned char* end_;
  bool ok_ = true;
};

// Writes a length-coded integer; the number of bytes used.
std::size_t StoreLengthCoded(unsigned char* into, std::uint64_t value);

struct TServerGreeting {
  int protocolVersion = 0;
  std::string serverVersion;
  std::uint32_t threadId = 0;
  std::string scramble;  // first part, then the second part when present
  bool hasCapabilities = false;
  std::uint32_t capabilities = 0;
  bool hasLanguageAndStatus = false;
  int language = 0;
  std::uint32_t status = 0;
  bool hasSecondScramble = false;
  // The server's default authentication plugin, when it announces plugin authentication.
  std::string authPlugin;
};

// False when the packet is too short for the fixed part of a greeting.
bool ParseGreeting(const unsigned char* data, std::size_t length, TServerGreeting& greeting);

struct TServerError {
  int number = 0;
  std::string message;
};

// An error packet (first byte 0xFF) as the client reports it.
TServerError ParseErrorPacket(const unsigned char* data, std::size_t length, int protocolVersion,
                              std::uint32_t clientFlags);

struct TOkPacket {
  std::uint64_t affectedRows = 0;
  std::uint64_t insertId = 0;
  bool hasStatus = false;
  std::uint32_t serverStatus = 0;
  bool hasWarnings = false;
  int warningCount = 0;
  std::string info;
};

// False when the packet ends inside a field.
bool ParseOkPacket(const unsigned char* data, std::size_t length, std::uint32_t serverCapabilities,
                   std::uint32_t clientFlags, TOkPacket& ok);

// An EOF packet: 0xFE and 7 bytes or fewer (longer ones are rows).
inline bool IsEofPacket(const unsigned char* data, std::size_t length) {
  return length >= 1 && length <= 7 && data[0] == 0xFE;
}

// Warning count and server status of a 4.1 EOF packet (absent fields stay as given).
void ParseEofPacket(const unsigned char* data, std::size_t length, int& warningCount, std::uint32_t& serverStatus);
