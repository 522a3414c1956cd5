// Translation of text between the workstation's ANSI code page and the connection's
// character set, the process-wide connection character set it uses, and two string
// helpers built on it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The code-page table id of the connection's character set (0: none). One value for the
// whole process; the database component sets it after every connect.
int ConnectionCharacterSet();
void SetConnectionCharacterSet(int charsetId);

// Copy length bytes from source to destination (which may be the same place), then convert
// the bytes up to the first zero byte: ANSI -> connection character set (to native) or
// back (from native). Each direction is serialised process-wide. A length below 1, or a
// missing source or destination, does nothing.
void TranslateToNative(const char* source, char* destination, int length);
void TranslateFromNative(const char* source, char* destination, int length);

// Copies text into a buffer of capacity bytes, cut to leave room for the closing zero,
// and translates it to native. A capacity of 0 or no buffer writes nothing.
void StringToNative(std::string_view text, char* buffer, std::size_t capacity);
// The text up to its first zero byte, translated from native.
std::string StringFromNative(std::string_view nativeText);
