/*
 * Computes the answers to the protocol's password challenges. The pre-4.1 scheme hashes the
 * password and the message into two 31-bit words each, seeds TOldRandom with their XOR, and draws
 * one character per message byte. The 4.1 scheme XORs SHA1(password) with SHA1(scramble +
 * SHA1(SHA1(password))). SecondStageAnswer handles the 4.1.0 server's extra packet. A first byte
 * of '*' selects the old scheme, keyed by OldPasswordKey; any other packet is answered with salted
 * SHA-1.
 */
#include "mysql/client/password_scramble.h"

#include <openssl/sha.h>

#include <cmath>

TSha1Digest Sha1(std::string_view data) {
  TSha1Digest digest;
  // One-shot SHA-1 from OpenSSL, which writes exactly the 20 bytes a TSha1Digest holds.
  SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
  return digest;
}

// Lets a digest be hashed again or appended to a string without copying it.
static std::string_view AsText(const TSha1Digest& digest) {
  return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

std::array<std::uint32_t, 2> HashPassword(std::string_view text) {
  std::uint32_t nr = 1345345333u, add = 7, nr2 = 0x12345671u;
  for (unsigned char c : text) {
    if (c == ' ' || c == '\t') continue;
    nr ^= (((nr & 63) + add) * c) + (nr << 8);
    nr2 += (nr2 << 8) ^ nr;
    add += c;
  }
  // Both words are masked to 31 bits.
  return {nr & 0x7FFFFFFFu, nr2 & 0x7FFFFFFFu};
}

namespace {
constexpr std::uint32_t kRandomMax = 0x3FFFFFFF;
}

TOldRandom::TOldRandom(std::uint32_t a, std::uint32_t b) : seed1_(a % kRandomMax), seed2_(b % kRandomMax) {}

double TOldRandom::Next() {
  // The arithmetic runs in 64 bits before the modulo. Each seed stays below 0x3FFFFFFF, and Next
  // answers a value in [0, 1).
  seed1_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed1_) * 3 + seed2_) % kRandomMax);
  seed2_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed1_) + seed2_ + 33) % kRandomMax);
  return static_cast<double>(seed1_) / kRandomMax;
}

std::string OldScramble(std::string_view message, std::string_view password) {
  if (password.empty()) return {};
  auto p = HashPassword(password);
  auto m = HashPassword(message);
  TOldRandom random(p[0] ^ m[0], p[1] ^ m[1]);
  std::string result;
  for (std::size_t i = 0; i < message.size(); ++i)
    result += static_cast<char>(std::floor(random.Next() * 31) + 64);
  // One more draw, from 0 to 30, is XORed into every character already produced.
  const char extra = static_cast<char>(std::floor(random.Next() * 31));
  for (char& c : result) c ^= extra;
  return result;
}

TSha1Digest SecureScramble(std::string_view scramble, std::string_view password) {
  const TSha1Digest stage1 = Sha1(password);
  const TSha1Digest stage2 = Sha1(AsText(stage1));
  // Only the first 20 bytes of the scramble are used, even when the greeting held more.
  std::string input(scramble.substr(0, 20));
  input.append(AsText(stage2));
  TSha1Digest answer = Sha1(input);
  for (std::size_t i = 0; i < answer.size(); ++i) answer[i] ^= stage1[i];
  return answer;
}

TSha1Digest OldPasswordKey(std::string_view password) {
  auto words = HashPassword(password);
  char bytes[8];
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < 4; ++i) bytes[w * 4 + i] = static_cast<char>(words[w] >> (24 - 8 * i));
  return Sha1(std::string_view(bytes, 8));
}

std::array<unsigned char, 20> SecondStageAnswer(std::string_view packet, std::string_view password) {
  std::array<unsigned char, 20> answer{};
  // A packet shorter than the 4-byte salt plus 20 bytes gets an all-zero answer.
  if (packet.size() < 24) return answer;
  const auto* bytes = reinterpret_cast<const unsigned char*>(packet.data());
  if (bytes[0] == '*') {
    // The account holds an old-style password.
    const TSha1Digest key = OldPasswordKey(password);
    // The 8 bytes after the salt are unmasked with the first 8 key bytes. The 8-character old
    // scramble fills answer[0..7], and the remaining 12 bytes stay zero.
    char challenge[8];
    for (int i = 0; i < 8; ++i) challenge[i] = static_cast<char>(bytes[4 + i] ^ key[i]);
    const std::string scrambled = OldScramble(std::string_view(challenge, 8), password);
    for (std::size_t i = 0; i < scrambled.size(); ++i) answer[i] = static_cast<unsigned char>(scrambled[i]);
    return answer;
  }
  // Spaces and tabs are dropped before hashing, as HashPassword does for the old scheme.
  std::string trimmed;
  for (char c : password)
    if (c != ' ' && c != '\t') trimmed += c;
  const TSha1Digest stage1 = Sha1(trimmed);
  std::string salted(packet.substr(0, 4));
  salted.append(AsText(stage1));
  const TSha1Digest h = Sha1(salted);
  // Each answer byte is packet[4 + i] ^ SHA1(salt + stage1)[i] ^ stage1[i].
  for (int i = 0; i < 20; ++i) answer[i] = static_cast<unsigned char>((bytes[4 + i] ^ h[i]) ^ stage1[i]);
  return answer;
}
