// Greetings of today's servers for the authentication tests: 32-bit capabilities, the
// scramble's length and the default plugin's name after the second scramble part.
#pragma once

#include <cstdint>
#include <string>

#include "mysql/client/client_flags.h"

namespace authtest {

// What MariaDB 10.11 announces, less TLS and compression (the tests add those).
inline constexpr std::uint32_t kModernCapabilities = 0x000FF7FFu & ~0x0800u & ~0x0020u;

inline std::string PluginGreeting(const std::string& plugin, const std::string& scramble20,
                                  std::uint32_t capabilities = kModernCapabilities, int language = 8) {
  std::string g;
  g += static_cast<char>(10);
  g += "8.4.0-fake";
  g += '\0';
  g += std::string("\x07\x00\x00\x00", 4);
  g += scramble20.substr(0, 8);
  g += '\0';
  g += static_cast<char>(capabilities & 0xFF);
  g += static_cast<char>((capabilities >> 8) & 0xFF);
  g += static_cast<char>(language);
  g += std::string("\x02\x00", 2);
  g += static_cast<char>((capabilities >> 16) & 0xFF);
  g += static_cast<char>((capabilities >> 24) & 0xFF);
  g += static_cast<char>(21);
  g += std::string(10, '\0');
  g += scramble20.substr(8, 12);
  g += '\0';
  g += plugin;
  g += '\0';
  return g;
}

// 0xFE, the plugin's name, its challenge.
inline std::string SwitchRequest(const std::string& plugin, const std::string& data) {
  return std::string(1, '\xFE') + plugin + '\0' + data;
}

inline std::string OkPacket() { return std::string("\x00\x00\x00\x02\x00\x00\x00", 7); }

}  // namespace authtest
