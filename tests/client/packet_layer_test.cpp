// The packet layer over a scripted peer: compressed framing, sequence numbers
// and buffer growth.
#include <gtest/gtest.h>

#include <zlib.h>

#include "fake_server.h"
#include "mysql/client/client_errors.h"
#include "mysql/client/mysql_net.h"

using testsupport::FakeServer;
using testsupport::Frame;

namespace {

// Builds one compressed-protocol frame: a 3-byte little-endian stored length, the sequence byte, a
// 3-byte little-endian original length, then the body. Without deflate the body is stored as is
// and the original length 0 marks it raw. For example, a raw 30-byte body gets the header 1E 00
// 00, sequence, 00 00 00.
std::string CompressedFrame(std::uint8_t sequence, const std::string& body, bool deflate) {
  std::string stored = body;
  std::uint32_t original = 0;
  if (deflate) {
    // compressBound gives the largest size compress can need. compress writes the real size back
    // into size, and resize trims the string to that size.
    uLongf size = compressBound(body.size());
    stored.assign(size, '\0');
    compress(reinterpret_cast<Bytef*>(stored.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
             body.size());
    stored.resize(size);
    original = static_cast<std::uint32_t>(body.size());
  }
  std::string out;
  // Emits the stored length low byte first, which gives the little-endian 3-byte field.
  for (int i = 0; i < 3; ++i) out += static_cast<char>((stored.size() >> (8 * i)) & 0xFF);
  out += static_cast<char>(sequence);
  for (int i = 0; i < 3; ++i) out += static_cast<char>((original >> (8 * i)) & 0xFF);
  return out + stored;
}

// Copies the last payload starting at the read position that ReadPacket or SafeRead leaves on the
// net object. The copy must be taken before the next read moves that position.
std::string Payload(const TMysqlNet& net, long length) {
  return std::string(reinterpret_cast<const char*>(net.ReadPosition()), static_cast<std::size_t>(length));
}

// A 60-byte packet at sequence 0 and a 6-byte packet at sequence 1 travel inside one compressed
// frame, once raw and once deflated. Nothing else is sent, so the second ReadPacket must be served
// from the frame already decoded.
TEST(PacketLayer, TwoPacketsInsideOneCompressedPacket) {
  for (bool deflate : {false, true}) {
    FakeServer server;
    const std::string first(60, 'a'), second = "second";
    server.Send(CompressedFrame(0, Frame(0, first) + Frame(1, second), deflate)).Start();
    TMysqlNet net;
    ASSERT_EQ(net.NetConnect(vioTcpIp, "127.0.0.1", "", server.port(), 5, true), 0);
    // Compression is switched on after the connect, since nothing is exchanged before the first
    // frame.
    net.SetCompress(true);
    long n = net.ReadPacket();
    ASSERT_EQ(n, 60);
    EXPECT_EQ(Payload(net, n), first);
    EXPECT_EQ(net.ReadPosition()[n], 0) << "payload is zero-terminated in place";
    n = net.ReadPacket();
    ASSERT_EQ(n, 6);
    EXPECT_EQ(Payload(net, n), second);
  }
}

// The 104-byte plain packet (4 header bytes plus 100) is split: 30 bytes go raw in frame 0 and the
// other 74 are deflated in frame 1. The reader must join both frames before it returns the
// 100-byte payload.
TEST(PacketLayer, PacketSpanningTwoCompressedPackets) {
  FakeServer server;
  const std::string packet = Frame(0, std::string(100, 'z'));
  server.Send(CompressedFrame(0, packet.substr(0, 30), false))
      .Send(CompressedFrame(1, packet.substr(30), true))
      .Start();
  TMysqlNet net;
  ASSERT_EQ(net.NetConnect(vioTcpIp, "127.0.0.1", "", server.port(), 5, true), 0);
  net.SetCompress(true);
  long n = net.ReadPacket();
  ASSERT_EQ(n, 100);
  EXPECT_EQ(Payload(net, n), std::string(100, 'z'));
}

TEST(PacketLayer, CompressedWritesBelowFiftyBytesOrIncompressibleGoRaw) {
  FakeServer server;
  // The peer reads exactly 56, then 57, then 7 bytes. Each flush must therefore produce one frame
  // of exactly that size for the next read to line up.
  server.ReadBytes(7 + 49).ReadBytes(7 + 50).ReadBytes(7).Start();
  TMysqlNet net;
  ASSERT_EQ(net.NetConnect(vioTcpIp, "127.0.0.1", "", server.port(), 0, true), 0);  // the peer never speaks first
  net.SetCompress(true);
  // 45 + 4 header bytes = 49: sent raw.
  ASSERT_EQ(net.WritePacket(std::string(45, 'a').data(), 45), 0);
  ASSERT_EQ(net.Flush(), 0);
  // 46 pseudo-random bytes + 4 = 50, which zlib cannot shrink: raw too.
  std::string noise;
  unsigned seed = 12345;
  // A linear congruential generator with a fixed seed, keeping the bits from 16 up, so every run
  // sends the same 46 bytes.
  for (int i = 0; i < 46; ++i) noise += static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  ASSERT_EQ(net.WritePacket(noise.data(), noise.size()), 0);
  ASSERT_EQ(net.Flush(), 0);
  // 200 equal bytes shrink.
  ASSERT_EQ(net.WritePacket(std::string(200, 'b').data(), 200), 0);
  ASSERT_EQ(net.Flush(), 0);
  // Bytes 4-6 of each header: the uncompressed length, 0 for a raw body.
  for (int wait = 0; wait < 100 && server.Received().size() < 3; ++wait) usleep(20000);
  auto got = server.Received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].substr(0, 7), std::string("\x31\x00\x00\x00\x00\x00\x00", 7));  // 49 bytes, raw
  EXPECT_EQ(got[1].substr(0, 7), std::string("\x32\x00\x00\x01\x00\x00\x00", 7));  // 50 bytes, raw
  EXPECT_EQ(got[2].substr(3, 4), std::string("\x02\xcc\x00\x00", 4));  // 204 = 200 + inner header
  EXPECT_EQ(got[1].substr(7, 4), std::string("\x2e\x00\x00\x00", 4)) << "inner sequence bytes are 0";
}

// SetPacketNumber(255) makes the first frame valid. The 8-bit counter then wraps to 0 for the
// second frame, and 1 is expected next. The third frame carries 2, so the read fails and the
// connection is dropped.
TEST(PacketLayer, SequenceNumbersWrapAndAreChecked) {
  FakeServer server;
  server.Send(Frame(255, "a") + Frame(0, "b") + Frame(2, "c")).Start();
  TMysqlNet net;
  ASSERT_EQ(net.NetConnect(vioTcpIp, "127.0.0.1", "", server.port(), 5, true), 0);
  net.SetPacketNumber(255);
  // SafeRead returns the payload length, 1 for each one-byte packet.
  EXPECT_EQ(net.SafeRead(0), 1);
  EXPECT_EQ(net.SafeRead(0), 1);
  EXPECT_EQ(net.SafeRead(0), -1);  // expected 1, got 2
  EXPECT_EQ(net.ErrorNumber(), CR_SERVER_LOST);
  EXPECT_EQ(net.ErrorMessage(), "Lost connection to MySQL server during query");
  EXPECT_FALSE(net.Connected());
}

// A 100,000-byte payload forces the buffer to grow. It grows in whole 4096-byte steps, so to at
// least 102,400 bytes, and ShrinkBuffer brings it back to 8192.
TEST(PacketLayer, BufferGrowsForLargePacketsAndShrinksBack) {
  FakeServer server;
  const std::string big(100000, 'q');
  server.Send(Frame(0, big)).Start();
  TMysqlNet net;
  ASSERT_EQ(net.NetConnect(vioTcpIp, "127.0.0.1", "", server.port(), 5, true), 0);
  long n = net.SafeRead(0);
  ASSERT_EQ(n, 100000);
  EXPECT_EQ(Payload(net, n), big);
  EXPECT_EQ(net.BufferSize() % 4096, 0);
  EXPECT_GT(net.BufferSize(), 100000);
  EXPECT_TRUE(net.ShrinkBuffer());
  EXPECT_EQ(net.BufferSize(), 8192);
}

// 0xFFFFFF is 16,777,215 bytes. WritePacket refuses it and sets ER_NET_PACKET_TOO_LARGE.
// WriteCommand with the same payload fails too, but its error number is not checked here.
TEST(PacketLayer, OversizeWritesAreRefusedWith1153) {
  FakeServer server;
  server.Start();
  TMysqlNet net;
  // Timeout 0 is used because the scripted peer never sends anything.
  ASSERT_EQ(net.NetConnect(vioTcpIp, "127.0.0.1", "", server.port(), 0, true), 0);
  std::string huge(0xFFFFFF, 'x');
  EXPECT_NE(net.WritePacket(huge.data(), huge.size()), 0);
  EXPECT_EQ(net.ErrorNumber(), ER_NET_PACKET_TOO_LARGE);
  EXPECT_NE(net.WriteCommand(3, huge.data(), huge.size()), 0);
}

// The fuzz targets drive the layer this way: the same framing from bytes in memory,
// ending cleanly where the bytes end.
TEST(PacketLayer, ReadsServerBytesHeldInMemory) {
  const std::string packet = Frame(0, std::string(100, 'm'));
  TMysqlNet net;
  // Three frames held in memory: the first two carry the 104-byte packet split 30 raw and 74
  // deflated, and the third carries "tail" as the next packet, sequence 1.
  net.NetOpenOnBytes(CompressedFrame(0, packet.substr(0, 30), false) + CompressedFrame(1, packet.substr(30), true) +
                     CompressedFrame(2, Frame(1, "tail"), false));
  net.SetCompress(true);
  long n = net.ReadPacket();
  ASSERT_EQ(n, 100);
  EXPECT_EQ(Payload(net, n), std::string(100, 'm'));
  n = net.ReadPacket();
  ASSERT_EQ(n, 4);
  EXPECT_EQ(Payload(net, n), "tail");
  EXPECT_EQ(net.WriteCommand(3, "x", 1), 0) << "writes are accepted and dropped";
  // When the bytes in memory are used up, the next read fails the same way a lost connection does.
  EXPECT_EQ(net.SafeRead(0), -1);
  EXPECT_EQ(net.ErrorNumber(), CR_SERVER_LOST);
}

// The frame header is 7 bytes, so flipping bits at index 10 damages the deflated body itself. The
// read must fail with CR_SERVER_LOST instead of returning a damaged payload.
TEST(PacketLayer, CorruptCompressedBodyIsALostConnection) {
  FakeServer server;
  std::string frame = CompressedFrame(0, Frame(0, std::string(100, 'k')), true);
  frame[10] ^= 0x55;
  server.Send(frame).Start();
  TMysqlNet net;
  ASSERT_EQ(net.NetConnect(vioTcpIp, "127.0.0.1", "", server.port(), 5, true), 0);
  net.SetCompress(true);
  EXPECT_EQ(net.SafeRead(0), -1);
  EXPECT_EQ(net.ErrorNumber(), CR_SERVER_LOST);
}

}  // namespace
