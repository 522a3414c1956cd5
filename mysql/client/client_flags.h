// Capability flags shared by client and server, server status bits and the
// command codes the client sends.
#pragma once

#include <cstdint>

enum : std::uint32_t {
  CLIENT_LONG_PASSWORD = 0x00001,
  CLIENT_FOUND_ROWS = 0x00002,
  CLIENT_LONG_FLAG = 0x00004,
  CLIENT_CONNECT_WITH_DB = 0x00008,
  CLIENT_NO_SCHEMA = 0x00010,
  CLIENT_COMPRESS = 0x00020,
  CLIENT_ODBC = 0x00040,
  CLIENT_LOCAL_FILES = 0x00080,
  CLIENT_IGNORE_SPACE = 0x00100,
  CLIENT_CHANGE_USER = 0x00200,  // the 4.1 protocol in the newer numbering
  CLIENT_INTERACTIVE = 0x00400,
  CLIENT_SSL = 0x00800,
  CLIENT_TRANSACTIONS = 0x02000,
  CLIENT_PROTOCOL_41 = 0x04000,
  CLIENT_SECURE_CONNECTION = 0x08000,
  CLIENT_MULTI_STATEMENTS = 0x10000,
  CLIENT_MULTI_RESULTS = 0x20000,
  CLIENT_PLUGIN_AUTH = 0x80000,
};

// What a new client asks for before the connect options are added.
constexpr std::uint32_t kDefaultClientFlags = 0xE285;

enum : std::uint32_t {
  SERVER_STATUS_IN_TRANS = 0x0001,
  SERVER_STATUS_AUTOCOMMIT = 0x0002,
  SERVER_MORE_RESULTS_EXISTS = 0x0008,
  SERVER_STATUS_NO_BACKSLASH_ESCAPES = 0x0200,
};

enum : std::uint8_t {
  COM_QUIT = 1,
  COM_INIT_DB = 2,
  COM_QUERY = 3,
  COM_PING = 14,
};
