// The set of named objects that writers and monitor applications share: the five
// blocks, the named mutex and the four events, with typed access to block 1's fields.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "mysql/monitor/monitor_layout.h"
#include "mysql/monitor/monitor_names.h"
#include "mysql/monitor/named_sync.h"
#include "mysql/monitor/shared_segment.h"

class TSharedMonitorMemory {
 public:
  // Creates the objects or opens the existing ones. Counters and switches start at 0
  // only when the objects are new; counters and switches out of range (left by a crashed
  // peer, or corrupted) are cleared.
  // Raises EMySQLMonitorError when they cannot be created or opened.
  explicit TSharedMonitorMemory(const TMonitorObjectNames& names = TMonitorObjectNames());

  // Block 1 to 5.
  unsigned char* Block(int block) const { return blocks_[block - 1]->Data(); }

  std::atomic_ref<std::int32_t> Int32At(std::size_t offset) const {
    return std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(Block(1) + offset));
  }
  std::atomic_ref<std::int32_t> MonitorCount() const { return Int32At(kOffMonitorCount); }
  std::atomic_ref<std::int32_t> ReaderCount() const { return Int32At(kOffReaderCount); }
  std::atomic_ref<std::int32_t> Switch(TTraceCategory category) const { return Int32At(SwitchOffset(category)); }

  double ReadMoment() const;
  void WriteMoment(double moment) const;

  TNamedMutex& Mutex() { return *mutex_; }
  TNamedEvent& WriteEvent() { return *writeEvent_; }
  TNamedEvent& WriteFinishedEvent() { return *writeFinishedEvent_; }
  TNamedEvent& ReadEvent() { return *readEvent_; }
  TNamedEvent& ReadFinishedEvent() { return *readFinishedEvent_; }

  // Removes every object of that name set (they live on until the last process closes them).
  static void Unlink(const TMonitorObjectNames& names);

 private:
  std::array<std::unique_ptr<TSharedSegment>, kMonitorBlockCount> blocks_;
  std::unique_ptr<TNamedMutex> mutex_;
  std::unique_ptr<TNamedEvent> writeEvent_, writeFinishedEvent_, readEvent_, readFinishedEvent_;
};

// Counters and switches count processes; a value beyond this (or below 0) is damage,
// not a count, and is taken as 0.
inline constexpr std::int32_t kSharedCountLimit = 65'535;

// A shared counter or switch as a count: 0 when it is out of range.
std::int32_t SharedCount(std::atomic_ref<std::int32_t> counter);
// Raises a shared counter by one, from 0 when it was out of range; the value afterwards.
std::int32_t IncrementFromZero(std::atomic_ref<std::int32_t> counter);
// Lowers a shared counter by one, to 0 when it was out of range; the value afterwards.
std::int32_t DecrementToZero(std::atomic_ref<std::int32_t> counter);
// Lowers a shared counter to `value` unless it is below it already; the value afterwards.
std::int32_t LowerTo(std::atomic_ref<std::int32_t> counter, std::int32_t value);
