// The three password schemes of the protocol: the pre-4.1 hash and scramble,
// the 4.1 SHA-1 scramble, and the answers to the 4.1.0 server's second stage.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using TSha1Digest = std::array<unsigned char, 20>;

TSha1Digest Sha1(std::string_view data);

// The pre-4.1 password hash: two 31-bit words. Spaces and tabs are ignored.
std::array<std::uint32_t, 2> HashPassword(std::string_view text);

// The pre-4.1 generator: seeds reduced modulo 0x3FFFFFFF.
class TOldRandom {
 public:
  TOldRandom(std::uint32_t a, std::uint32_t b);
  double Next();

 private:
  std::uint32_t seed1_, seed2_;
};

// 8 characters for an 8-character message; empty for an empty password.
std::string OldScramble(std::string_view message, std::string_view password);

// SHA1(scramble + SHA1(SHA1(password))) XOR SHA1(password).
TSha1Digest SecureScramble(std::string_view scramble, std::string_view password);

// SHA-1 of the old hash's two words, big-endian.
TSha1Digest OldPasswordKey(std::string_view password);

// Answer to a 4.1.0 server's 24-byte second-stage packet (4-byte salt, 20 bytes).
std::array<unsigned char, 20> SecondStageAnswer(std::string_view packet, std::string_view password);
