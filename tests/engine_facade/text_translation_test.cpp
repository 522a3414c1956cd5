// Text translation between the workstation's ANSI code page (Windows-1252) and the
// process-wide connection character set.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/codepage_tables.h"
#include "mysql/engine/text_translation.h"

namespace {

class TextTranslation : public testing::Test {
 protected:
  void SetUp() override { saved_ = ConnectionCharacterSet(); }
  void TearDown() override { SetConnectionCharacterSet(saved_); }
  int saved_ = 0;
};

TEST_F(TextTranslation, ConvertsBytesAboveAsciiUpToTheFirstZero) {
  SetConnectionCharacterSet(kCodePageIso8859_15);
  // Euro sign: 0x80 in Windows-1252, 0xA4 in ISO 8859-15; 0xE9 (é) is the same in both;
  // 0xA4 (¤) has no place in ISO 8859-15 and keeps its byte.
  const struct {
    std::string ansi, native;
  } cases[] = {
      {"a\x80z", "a\xA4z"},
      {"caf\xE9", "caf\xE9"},
      {"\xA4", "\xA4"},
  };
  for (const auto& c : cases) {
    std::string out(c.ansi.size(), '?');
    TranslateToNative(c.ansi.data(), out.data(), static_cast<int>(c.ansi.size()));
    EXPECT_EQ(out, c.native);
  }
  std::string back(3, '?');
  TranslateFromNative("a\xA4z", back.data(), 3);
  EXPECT_EQ(back, "a\x80z");

  // Every byte is copied; only those before the first zero are converted.
  char block[4];
  TranslateToNative("\x80\0\x80x", block, 4);
  EXPECT_EQ(std::string(block, 4), std::string("\xA4\0\x80x", 4));

  // A length below 1 does nothing.
  char untouched[2] = {'k', 'k'};
  TranslateToNative("\x80", untouched, 0);
  TranslateToNative("\x80", untouched, -3);
  TranslateToNative(nullptr, untouched, 2);
  EXPECT_EQ(std::string(untouched, 2), "kk");

  // Without a connection character set the text is only copied.
  SetConnectionCharacterSet(0);
  TranslateToNative("a\x80", block, 2);
  EXPECT_EQ(std::string(block, 2), "a\x80");
}

TEST_F(TextTranslation, StringHelpers) {
  SetConnectionCharacterSet(kCodePageIso8859_15);
  char buffer[4];
  StringToNative("\x80\x80\x80\x80\x80", buffer, sizeof buffer);  // cut to leave room for the zero
  EXPECT_EQ(std::string(buffer, 4), std::string("\xA4\xA4\xA4\0", 4));
  StringToNative("x", buffer, 0);  // no room: nothing written
  EXPECT_EQ(buffer[0], '\xA4');
  EXPECT_EQ(StringFromNative(std::string("\xA4z\0tail", 7)), "\x80z");
  EXPECT_EQ(StringFromNative(""), "");
}

TEST_F(TextTranslation, BothDirectionsFromManyThreads) {
  SetConnectionCharacterSet(kCodePageIso8859_15);
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      std::string text(200, '\x80');
      for (int k = 0; k < 2000; ++k) {
        if (t % 2 == 0) {
          if (StringFromNative(std::string(200, '\xA4')) != text) ++failures[t];
        } else {
          std::vector<char> out(201);
          StringToNative(text, out.data(), out.size());
          if (std::string(out.data()) != std::string(200, '\xA4')) ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(8, 0));
}

}  // namespace
