// Text in the workstation's ANSI code page (Windows-1252) <-> Unicode characters, through the
// built-in code-page tables; used where text crosses to and from the user interface.
#pragma once

#include <string>
#include <string_view>

// The Windows-1252 byte that holds the character, or -1 when the code page has none.
int AnsiByteOf(char32_t character);

// The character a Windows-1252 byte stands for; U+FFFD for the five bytes the page leaves undefined.
char32_t AnsiCharOf(unsigned char byte);

std::u32string AnsiToUnicode(std::string_view ansi);

// Characters the code page lacks become the replacement byte.
std::string UnicodeToAnsi(std::u32string_view text, char replacement = '?');

// Letter case as the ANSI code page folds it; characters outside the page stay as they are.
char32_t AnsiUpperCharOf(char32_t character);
char32_t AnsiLowerCharOf(char32_t character);
