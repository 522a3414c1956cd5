/*
 * Bounds-checked parsing of the server's greeting, OK, error and EOF packets, built on
 * TPacketReader. A failed read sets the reader's position to the end and clears ok(), so each
 * parser reads its fields in order and checks ok() once at the end. StoreLengthCoded writes the
 * same length-coded integers that NetFieldLength64 reads.
 */
#include "mysql/client/wire_format.h"

#include <cstring>

#include "mysql/client/client_errors.h"
#include "mysql/client/client_flags.h"

bool TPacketReader::Need(std::size_t n) {
  // Once a read has failed, every later read fails too, even if enough bytes are left.
  if (ok_ && Remaining() >= n) return true;
  ok_ = false;
  // Moving to the end makes ZeroTerminated and Remaining yield nothing after a failure.
  pos_ = end_;
  return false;
}

std::uint8_t TPacketReader::Byte() { return Need(1) ? *pos_++ : 0; }

std::uint16_t TPacketReader::UInt16() {
  if (!Need(2)) return 0;
  std::uint16_t v = static_cast<std::uint16_t>(pos_[0] | (pos_[1] << 8));
  pos_ += 2;
  return v;
}

std::uint32_t TPacketReader::UInt24() {
  if (!Need(3)) return 0;
  std::uint32_t v = pos_[0] | (pos_[1] << 8) | (pos_[2] << 16);
  pos_ += 3;
  return v;
}

std::uint32_t TPacketReader::UInt32() {
  if (!Need(4)) return 0;
  // The top byte is widened before the shift because a byte of 128 or more shifted left by 24
  // would overflow int.
  std::uint32_t v = pos_[0] | (pos_[1] << 8) | (pos_[2] << 16) | (static_cast<std::uint32_t>(pos_[3]) << 24);
  pos_ += 4;
  return v;
}

std::uint64_t TPacketReader::UInt64() {
  // Little-endian: low word first. If the low read fails, the high read fails too and the result
  // is 0.
  std::uint64_t low = UInt32();
  std::uint64_t high = UInt32();
  return low | (high << 32);
}

void TPacketReader::Skip(std::size_t n) {
  if (Need(n)) pos_ += n;
}

std::string_view TPacketReader::Bytes(std::size_t n) {
  if (!Need(n)) return {};
  std::string_view v(reinterpret_cast<const char*>(pos_), n);
  pos_ += n;
  return v;
}

std::string_view TPacketReader::ZeroTerminated() {
  // ZeroTerminated never clears ok(). Without a zero byte it takes the rest of the packet.
  const unsigned char* zero = static_cast<const unsigned char*>(std::memchr(pos_, 0, Remaining()));
  std::size_t n = zero ? static_cast<std::size_t>(zero - pos_) : Remaining();
  std::string_view v(reinterpret_cast<const char*>(pos_), n);
  pos_ += n;
  if (zero) ++pos_;
  return v;
}

std::int64_t TPacketReader::NetFieldLength64() {
  std::uint8_t first = Byte();
  // Values 0..250 are stored in one byte. Example: FC 2C 01 is the 2-byte form and reads as 300.
  if (first < 251) return first;
  switch (first) {
    case 251: return -1;
    case 252: return UInt16();
    case 253: return UInt24();
    default: return static_cast<std::int64_t>(UInt64());
  }
}

std::string_view TPacketReader::LengthCodedString(bool* isNull) {
  std::int64_t length = NetFieldLength64();
  if (isNull) *isNull = length < 0;
  // A NULL and an empty string both give an empty view; only isNull tells them apart.
  if (length <= 0) return {};
  return Bytes(static_cast<std::size_t>(length));
}

std::size_t StoreLengthCoded(unsigned char* into, std::uint64_t value) {
  if (value < 251) {
    into[0] = static_cast<unsigned char>(value);
    return 1;
  }
  // Example: 300 needs 2 bytes, so FC 2C 01 is written and 3 is returned. The caller needs room
  // for up to 9 bytes.
  std::size_t bytes = value <= 0xFFFF ? 2 : value <= 0xFFFFFF ? 3 : 8;
  into[0] = bytes == 2 ? 252 : bytes == 3 ? 253 : 254;
  for (std::size_t i = 0; i < bytes; ++i) into[1 + i] = static_cast<unsigned char>(value >> (8 * i));
  return bytes + 1;
}

bool ParseGreeting(const unsigned char* data, std::size_t length, TServerGreeting& greeting) {
  TPacketReader in(data, length);
  greeting = TServerGreeting{};
  greeting.protocolVersion = in.Byte();
  const unsigned char* versionStart = in.Position();
  greeting.serverVersion = std::string(in.ZeroTerminated());
  // The version must be terminated inside the packet.
  if (!in.ok() || in.Position() == versionStart + greeting.serverVersion.size()) return false;
  const std::size_t v = greeting.serverVersion.size();
  greeting.threadId = in.UInt32();
  greeting.scramble = std::string(in.Bytes(8));
  in.Skip(1);
  if (!in.ok()) return false;
  // The length thresholds count from the version length v. With a 6-byte version, the fields
  // through the 11 skipped bytes end at byte 39, which is 6 + 33.
  if (length >= v + 16) {
    greeting.hasCapabilities = true;
    greeting.capabilities = in.UInt16();
  }
  if (length >= v + 33) {
    greeting.hasLanguageAndStatus = true;
    greeting.language = in.Byte();
    greeting.status = in.UInt16();
    // Servers before 4.1 leave these zero: the upper capability bits, the scramble's
    // length and ten reserved bytes.
    greeting.capabilities |= static_cast<std::uint32_t>(in.UInt16()) << 16;
    in.Skip(11);
    if (length >= v + 45) {
      greeting.hasSecondScramble = true;
      std::string_view second = in.Bytes(12);
      // find answers npos when the 12 bytes hold no zero, so min keeps them all. Otherwise the
      // scramble stops at the first zero.
      greeting.scramble.append(second.substr(0, std::min(second.find('\0'), second.size())));
      if ((greeting.capabilities & CLIENT_PLUGIN_AUTH) && in.ok()) {
        // At most one byte is skipped before the plugin name, so a packet ending here does not
        // clear ok().
        in.Skip(std::min<std::size_t>(1, in.Remaining()));
        greeting.authPlugin = std::string(in.ZeroTerminated());
      }
    }
  }
  return in.ok();
}

TServerError ParseErrorPacket(const unsigned char* data, std::size_t length, int protocolVersion,
                              std::uint32_t clientFlags) {
  TServerError error;
  // A packet of 3 bytes or fewer cannot hold the marker, the number and any text.
  if (length <= 3) {
    error.number = CR_UNKNOWN_ERROR;
    error.message = ClientErrorText(CR_UNKNOWN_ERROR);
    return error;
  }
  TPacketReader in(data, length);
  // Skips the 0xFF marker byte.
  in.Byte();
  if (protocolVersion > 9) {
    error.number = in.UInt16();
    // In 4.1 the number may be followed by '#' and a 5-character state. Those 6 bytes are skipped,
    // clamped to what remains.
    if ((clientFlags & CLIENT_PROTOCOL_41) && in.Remaining() > 0 && *in.Position() == '#')
      in.Skip(std::min<std::size_t>(6, in.Remaining()));
  } else {
    error.number = CR_UNKNOWN_ERROR;
  }
  std::string_view text = in.ZeroTerminated();
  // The message is cut to 199 characters.
  error.message = std::string(text.substr(0, 199));
  return error;
}

bool ParseOkPacket(const unsigned char* data, std::size_t length, std::uint32_t serverCapabilities,
                   std::uint32_t clientFlags, TOkPacket& ok) {
  TPacketReader in(data, length);
  ok = TOkPacket{};
  // Reads past the leading 0x00 byte, which decodes as a one-byte length.
  in.NetFieldLength64();
  ok.affectedRows = static_cast<std::uint64_t>(in.NetFieldLength64());
  ok.insertId = static_cast<std::uint64_t>(in.NetFieldLength64());
  // The status and warning fields are read only when the flags say the server sends them.
  if (serverCapabilities & CLIENT_TRANSACTIONS) {
    ok.hasStatus = true;
    ok.serverStatus = in.UInt16();
  }
  if (clientFlags & CLIENT_PROTOCOL_41) {
    ok.hasWarnings = true;
    ok.warningCount = in.UInt16();
  }
  if (in.ok() && !in.AtEnd()) {
    std::int64_t messageLength = in.NetFieldLength64();
    if (messageLength > 0) ok.info = std::string(reinterpret_cast<const char*>(in.Position()), in.Remaining());
  }
  return in.ok();
}

void ParseEofPacket(const unsigned char* data, std::size_t length, int& warningCount, std::uint32_t& serverStatus) {
  // A pre-4.1 EOF packet is one byte, so shorter packets leave the caller's values as given. Both
  // fields are little-endian.
  if (length >= 5) {
    warningCount = data[1] | (data[2] << 8);
    serverStatus = data[3] | (data[4] << 8);
  }
}
