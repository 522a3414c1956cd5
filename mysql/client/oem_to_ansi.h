// The workstation's OEM-to-ANSI byte conversion (IBM 850 -> Windows-1252).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Converts count bytes, zero bytes included; source and destination may be the same place.
// Characters Windows-1252 lacks (box drawing, shading, ...) become '?'.
void OemToAnsi(const char* source, char* destination, std::size_t count);
std::string OemToAnsi(std::string_view oemText);
