/*
 * Opens the five blocks, the mutex and the four events, repairs the shared counters, and supplies
 * the saturating counter arithmetic. Every update reads a value outside 0..kSharedCountLimit as 0
 * before changing it, so a count left damaged by a crashed peer can go neither negative nor past
 * the limit.
 */
#include "mysql/monitor/shared_monitor_memory.h"

#include <algorithm>

TSharedMonitorMemory::TSharedMonitorMemory(const TMonitorObjectNames& names) {
  for (int block = 1; block <= kMonitorBlockCount; ++block) {
    blocks_[block - 1] = std::make_unique<TSharedSegment>(names.SharedMem(block), kMonitorBlockSize);
  }
  mutex_ = std::make_unique<TNamedMutex>(names.Mutex());
  writeEvent_ = std::make_unique<TNamedEvent>(names.WriteEvent(), false);
  // The only event created signalled; an event that already exists keeps whatever state it has.
  writeFinishedEvent_ = std::make_unique<TNamedEvent>(names.WriteFinishedEvent(), true);
  readEvent_ = std::make_unique<TNamedEvent>(names.ReadEvent(), false);
  readFinishedEvent_ = std::make_unique<TNamedEvent>(names.ReadFinishedEvent(), false);

  // Counters are zeroed only when this process created the last block, which it opens after the
  // other four.
  if (blocks_[kMonitorBlockCount - 1]->Created()) {
    MonitorCount().store(0);
    ReaderCount().store(0);
    Int32At(kOffLengthBlock3).store(0);
    for (TTraceCategory category : kAllTraceCategories) Switch(category).store(0);
  }
  // Lowering to the limit changes only damaged values: 70000 or -7 is read as 0 and stored as 0,
  // while 3 stays 3.
  for (std::size_t offset : {kOffMonitorCount, kOffReaderCount}) LowerTo(Int32At(offset), kSharedCountLimit);
  for (TTraceCategory category : kAllTraceCategories) LowerTo(Switch(category), kSharedCountLimit);
}

double TSharedMonitorMemory::ReadMoment() const {
  double moment = 0;
  // Copied bytewise, so the double at kOffMoment needs no particular alignment in the block.
  std::memcpy(&moment, Block(1) + kOffMoment, sizeof moment);
  return moment;
}

void TSharedMonitorMemory::WriteMoment(double moment) const {
  std::memcpy(Block(1) + kOffMoment, &moment, sizeof moment);
}

void TSharedMonitorMemory::Unlink(const TMonitorObjectNames& names) {
  for (int block = 1; block <= kMonitorBlockCount; ++block) TSharedSegment::Unlink(names.SharedMem(block));
  TSharedSegment::Unlink(names.Mutex());
  TSharedSegment::Unlink(names.WriteEvent());
  TSharedSegment::Unlink(names.WriteFinishedEvent());
  TSharedSegment::Unlink(names.ReadEvent());
  TSharedSegment::Unlink(names.ReadFinishedEvent());
}

namespace {

bool InRange(std::int32_t value) { return value >= 0 && value <= kSharedCountLimit; }

// Replaces the counter's value by `change(value as a count)`, against concurrent changes.
template <typename Change>
std::int32_t Update(std::atomic_ref<std::int32_t> counter, Change change) {
  std::int32_t value = counter.load();
  for (;;) {
    // When the exchange fails, compare_exchange_weak reloads value, so the change is worked out
    // again from what another process just stored.
    const std::int32_t updated = change(InRange(value) ? value : 0);
    // An unchanged result is not stored: incrementing 65535 gives 65535 and returns at once.
    if (updated == value || counter.compare_exchange_weak(value, updated)) return updated;
  }
}

}  // namespace

std::int32_t SharedCount(std::atomic_ref<std::int32_t> counter) {
  const std::int32_t value = counter.load();
  return InRange(value) ? value : 0;
}

std::int32_t IncrementFromZero(std::atomic_ref<std::int32_t> counter) {
  // A damaged 70000 counts as 0 here, so it becomes 1.
  return Update(counter, [](std::int32_t count) { return std::min(count + 1, kSharedCountLimit); });
}

std::int32_t DecrementToZero(std::atomic_ref<std::int32_t> counter) {
  return Update(counter, [](std::int32_t count) { return std::max(count - 1, 0); });
}

std::int32_t LowerTo(std::atomic_ref<std::int32_t> counter, std::int32_t value) {
  return Update(counter, [value](std::int32_t count) { return std::min(count, std::max(value, 0)); });
}
