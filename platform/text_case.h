// Letter case of 8-bit text in the workstation's ANSI code page (Windows-1252):
// ASCII letters plus the accented letters of that page, so Portuguese text folds correctly.
#pragma once

#include <string>
#include <string_view>

char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// Equality ignoring letter case.
bool SameText(std::string_view a, std::string_view b);
