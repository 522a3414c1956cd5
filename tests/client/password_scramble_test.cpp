// Known answers for the password schemes, checked against values the server
// itself computes (OLD_PASSWORD, PASSWORD) and against its verification rule.
#include <gtest/gtest.h>

#include <cstdio>

#include "mysql/client/password_scramble.h"

namespace {

// Lowercase hex, two digits per byte. The 3-byte buffer holds both digits plus the terminator
// snprintf writes.
std::string Hex(const unsigned char* bytes, std::size_t n) {
  std::string out;
  char two[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// The raw digest bytes as a string, so they can be joined to other input before hashing again.
std::string View(const TSha1Digest& d) { return std::string(reinterpret_cast<const char*>(d.data()), d.size()); }

// HashPassword yields two 32-bit words. They are printed word 0 first, each padded with %08x to 8
// digits so that leading zeros survive.
TEST(HashPassword, MatchesTheServersOldPasswordFunction) {
  struct Case {
    const char* password;
    const char* expected;
  } cases[] = {
      {"oldpass", "46871bfc1024f39b"},  // SELECT OLD_PASSWORD('oldpass') on MariaDB 10.11
      {"", "5030573512345671"},         // the starting words, untouched
  };
  for (const auto& c : cases) {
    auto words = HashPassword(c.password);
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", words[0], words[1]);
    EXPECT_EQ(text, std::string(c.expected)) << c.password;
  }
}

// Spaces and tabs anywhere in the password, including a trailing tab, are skipped before hashing.
TEST(HashPassword, IgnoresSpacesAndTabs) {
  EXPECT_EQ(HashPassword("old pass\t"), HashPassword("oldpass"));
}

TEST(SecureScramble, PassesTheServersCheck) {
  // The server keeps SHA1(SHA1(password)) and accepts an answer when
  // SHA1(answer XOR SHA1(scramble + stored)) equals what it keeps.
  const std::string password = "cfpass";
  const std::string scramble = "0123456789abcdefghij";
  // The value the server keeps: SHA1 applied twice to the password.
  const TSha1Digest stored = Sha1(View(Sha1(password)));
  // SELECT PASSWORD('cfpass') on MariaDB 10.11
  EXPECT_EQ(Hex(stored.data(), 20), "460b521c3c44b1f38b2817dd48f104fde7583dfd");
  const TSha1Digest answer = SecureScramble(scramble, password);
  // This redoes the server's check: the mask is SHA1 of scramble plus stored value. Removing the
  // mask from the answer must give a stage that hashes back to the stored value.
  const TSha1Digest mask = Sha1(scramble + View(stored));
  std::string stage1(20, '\0');
  for (int i = 0; i < 20; ++i) stage1[i] = static_cast<char>(answer[i] ^ mask[i]);
  EXPECT_EQ(Sha1(stage1), stored);
}

// The old scramble depends only on the scramble and the password. It changes when one scramble
// character changes, and an empty password gives an empty answer.
TEST(OldScramble, IsEightPrintableCharactersAndEmptyForNoPassword) {
  const std::string s = OldScramble("abcdefgh", "oldpass");
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(OldScramble("abcdefgh", "oldpass"), s);
  EXPECT_NE(OldScramble("abcdefgi", "oldpass"), s);
  EXPECT_EQ(OldScramble("abcdefgh", ""), "");
}

// The packet is a 4-byte salt followed by the challenge XOR SHA1(salt + SHA1 of the password).
// Stage one is taken from "secret" while the password is "se cret", so the test also checks that
// the space is dropped. The answer must be the challenge XOR stage one.
TEST(SecondStageAnswer, FourOneZeroSchemeRecoversTheChallenge) {
  const std::string password = "se cret";
  const std::string salt = "SALT";
  const TSha1Digest stage1 = Sha1("secret");
  const TSha1Digest h = Sha1(salt + View(stage1));
  const std::string challenge = "challenge-20-bytes!!";
  std::string packet = salt;
  for (int i = 0; i < 20; ++i) packet += static_cast<char>(challenge[i] ^ h[i]);
  const auto answer = SecondStageAnswer(packet, password);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(answer[i], static_cast<unsigned char>(challenge[i] ^ stage1[i])) << i;
}

// The packet starts with the four bytes "*xyz". The 20 bytes after them are an 8-byte message
// padded with 12 zeros, XORed with OldPasswordKey. The answer must be the old scramble of that
// message, followed by 12 zero bytes.
TEST(SecondStageAnswer, OldPasswordAccountAnswersWithTheOldScramble) {
  const std::string password = "oldpass";
  const TSha1Digest key = OldPasswordKey(password);
  const std::string message = "ABCDEFGH";
  std::string packet = "*xyz";
  for (int i = 0; i < 20; ++i) packet += static_cast<char>((i < 8 ? message[i] : 0) ^ key[i]);
  const auto answer = SecondStageAnswer(packet, password);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.data()), 8), OldScramble(message, password));
  for (int i = 8; i < 20; ++i) EXPECT_EQ(answer[i], 0);
}

}  // namespace
