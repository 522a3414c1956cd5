// The monitor application's side of the shared-memory protocol: attach (raising the
// monitor count and the switches of the wanted categories), take part in the read
// handshake for each record, detach. Several readers may watch at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "mysql/monitor/monitor_publisher.h"
#include "mysql/monitor/shared_monitor_memory.h"

class TTraceCategorySet {
 public:
  static TTraceCategorySet All() { return TTraceCategorySet(0x1F); }
  static TTraceCategorySet None() { return TTraceCategorySet(0); }
  TTraceCategorySet& Add(TTraceCategory category) {
    bits_ |= Bit(category);
    return *this;
  }
  bool Has(TTraceCategory category) const { return (bits_ & Bit(category)) != 0; }
  bool Empty() const { return bits_ == 0; }

 private:
  explicit TTraceCategorySet(unsigned bits) : bits_(bits) {}
  static unsigned Bit(TTraceCategory category) {
    const auto index = static_cast<unsigned>(category);
    return index < 5 ? 1u << index : 0u;
  }
  unsigned bits_;
};

class TMonitorReader {
 public:
  // Opens the shared objects (EMySQLMonitorError when it cannot) and attaches.
  explicit TMonitorReader(TTraceCategorySet wanted = TTraceCategorySet::All(),
                          const TMonitorObjectNames& names = TMonitorObjectNames());
  // Detaches.
  ~TMonitorReader();
  TMonitorReader(const TMonitorReader&) = delete;
  TMonitorReader& operator=(const TMonitorReader&) = delete;

  // The next record of a wanted category; none when `timeout` passes first. Between
  // calls the reader stays ready, so it may poll with short timeouts.
  std::optional<TMySQLTraceObject> Next(std::chrono::milliseconds timeout);
  // Lowers the monitor count and the switches again; later Next calls find nothing.
  void Detach();

  TSharedMonitorMemory& Memory() { return memory_; }

 private:
  TMySQLTraceObject CopyRecord();
  void Finished();

  TSharedMonitorMemory memory_;
  TTraceCategorySet wanted_;
  bool attached_ = false;
  bool ready_ = false;
};
