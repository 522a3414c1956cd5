/*
 * Converts text between the workstation code page and the connection's character set, which is
 * held in an atomic so any thread may read or set it. Each direction has its own mutex: a
 * to-native and a from-native call can run at once, but two calls in the same direction wait for
 * each other.
 */
#include "mysql/engine/text_translation.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

#include "mysql/client/charsets.h"

namespace {

std::atomic<int> gConnectionCharset{0};
// Components on several threads may translate at the same time.
std::mutex gToNativeLock;
std::mutex gFromNativeLock;

void Translate(std::mutex& lock, const char* source, char* destination, int length, int fromId, int toId) {
  if (length < 1 || !source || !destination) return;
  const std::lock_guard<std::mutex> guard(lock);
  ConvertCharset(source, destination, static_cast<std::size_t>(length), fromId, toId);
}

}  // namespace

int ConnectionCharacterSet() { return gConnectionCharset.load(); }

void SetConnectionCharacterSet(int charsetId) { gConnectionCharset.store(charsetId); }

void TranslateToNative(const char* source, char* destination, int length) {
  Translate(gToNativeLock, source, destination, length, CharsetIdFromCodePage(), ConnectionCharacterSet());
}

void TranslateFromNative(const char* source, char* destination, int length) {
  Translate(gFromNativeLock, source, destination, length, ConnectionCharacterSet(), CharsetIdFromCodePage());
}

void StringToNative(std::string_view text, char* buffer, std::size_t capacity) {
  if (!buffer || capacity == 0) return;
  // Keeps one byte for the closing zero: a 10-byte text with capacity 8 copies 7 bytes and writes
  // the zero at index 7.
  const std::size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = 0;
  // Translate takes an int length, so sizes above INT_MAX are clamped rather than wrapped.
  TranslateToNative(buffer, buffer, static_cast<int>(std::min<std::size_t>(length, INT_MAX)));
}

std::string StringFromNative(std::string_view nativeText) {
  // When there is no zero byte, find gives npos and the whole view is kept.
  std::string text(nativeText.substr(0, nativeText.find('\0')));
  TranslateFromNative(text.data(), text.data(), static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)));
  return text;
}
