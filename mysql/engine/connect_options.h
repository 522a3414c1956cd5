// Connection settings shared by the engine and the database component: the connect
// options, carried to the engine as a bit set, and the transaction isolation levels.
#pragma once

#include <cstdint>

enum TConnectOption : std::uint8_t {
  coCompress,
  coFoundRows,
  coIgnoreSpaces,
  coInteractive,
  coNoSchema,
  coODBC,
  coSSL,
};

// Bit n set for option n.
using TConnectOptions = std::uint8_t;

constexpr TConnectOptions ConnectOptionBit(TConnectOption option) {
  return static_cast<TConnectOptions>(1u << option);
}

enum TTransIsolation : std::int32_t {
  tiDirtyRead,
  tiReadCommitted,
  tiRepeatableRead,
};
