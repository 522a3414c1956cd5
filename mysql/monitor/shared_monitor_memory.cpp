#include "mysql/monitor/shared_monitor_memory.h"

TSharedMonitorMemory::TSharedMonitorMemory(const TMonitorObjectNames& names) {
  for (int block = 1; block <= kMonitorBlockCount; ++block) {
    blocks_[block - 1] = std::make_unique<TSharedSegment>(names.SharedMem(block), kMonitorBlockSize);
  }
  mutex_ = std::make_unique<TNamedMutex>(names.Mutex());
  writeEvent_ = std::make_unique<TNamedEvent>(names.WriteEvent(), false);
  writeFinishedEvent_ = std::make_unique<TNamedEvent>(names.WriteFinishedEvent(), true);
  readEvent_ = std::make_unique<TNamedEvent>(names.ReadEvent(), false);
  readFinishedEvent_ = std::make_unique<TNamedEvent>(names.ReadFinishedEvent(), false);

  if (blocks_[kMonitorBlockCount - 1]->Created()) {
    MonitorCount().store(0);
    ReaderCount().store(0);
    Int32At(kOffLengthBlock3).store(0);
    for (TTraceCategory category : kAllTraceCategories) Switch(category).store(0);
  }
  if (MonitorCount().load() < 0) MonitorCount().store(0);
  if (ReaderCount().load() < 0) ReaderCount().store(0);
}

double TSharedMonitorMemory::ReadMoment() const {
  double moment = 0;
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

std::int32_t DecrementToZero(std::atomic_ref<std::int32_t> counter) {
  std::int32_t value = counter.load();
  while (value > 0 && !counter.compare_exchange_weak(value, value - 1)) {
  }
  return value > 0 ? value - 1 : value;
}
