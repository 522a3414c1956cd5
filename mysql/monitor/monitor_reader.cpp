#include "mysql/monitor/monitor_reader.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

// Waits in short steps so a caller's deadline is kept to the millisecond.
bool WaitUntil(TNamedEvent& event, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (event.Wait(std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(100)))) return true;
    if (Clock::now() >= deadline) return false;
  }
}

// A text of the shared blocks, its length slot taken with a grain of salt: the slot is
// written by other processes.
std::string BlockText(const unsigned char* block, std::int32_t length, std::size_t room) {
  const std::size_t size = length <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), room);
  return std::string(reinterpret_cast<const char*>(block), size);
}

}  // namespace

TMonitorReader::TMonitorReader(TTraceCategorySet wanted, const TMonitorObjectNames& names)
    : memory_(names), wanted_(wanted) {
  IncrementFromZero(memory_.MonitorCount());
  // The switches count the readers wanting each category, so one reader leaving does
  // not turn off what another still wants.
  for (TTraceCategory category : kAllTraceCategories) {
    if (wanted_.Has(category)) IncrementFromZero(memory_.Switch(category));
  }
  attached_ = true;
}

TMonitorReader::~TMonitorReader() { Detach(); }

void TMonitorReader::Detach() {
  if (!attached_) return;
  attached_ = false;
  // A reader leaving while ready takes its readiness back, as if it had read the record:
  // a read event left set would let the next record start before the readers are ready.
  if (ready_) Finished();
  for (TTraceCategory category : kAllTraceCategories) {
    if (wanted_.Has(category)) DecrementToZero(memory_.Switch(category));
  }
  DecrementToZero(memory_.MonitorCount());
}

std::optional<TMySQLTraceObject> TMonitorReader::Next(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (attached_) {
    // A writer counts off a reader that was too slow for it; we are still here.
    if (SharedCount(memory_.MonitorCount()) <= 0) IncrementFromZero(memory_.MonitorCount());
    if (!ready_) {
      if (!WaitUntil(memory_.WriteFinishedEvent(), deadline)) return std::nullopt;
      ready_ = true;
      if (IncrementFromZero(memory_.ReaderCount()) >= SharedCount(memory_.MonitorCount())) memory_.ReadEvent().Set();
    }
    if (!WaitUntil(memory_.WriteEvent(), deadline)) return std::nullopt;
    TMySQLTraceObject record = CopyRecord();
    // A writer that gave up on us may already be writing the next record.
    const bool intact = memory_.WriteEvent().IsSet();
    Finished();
    const auto category = static_cast<unsigned>(record.Category);
    if (intact && category < 5 && wanted_.Has(record.Category)) return record;
    // Events that stay set (damaged, or their writer died) must not keep us past the deadline.
    if (Clock::now() >= deadline) return std::nullopt;
  }
  return std::nullopt;
}

void TMonitorReader::Finished() {
  ready_ = false;
  if (DecrementToZero(memory_.ReaderCount()) == 0) {
    memory_.ReadEvent().Reset();
    memory_.ReadFinishedEvent().Set();
  }
}

TMySQLTraceObject TMonitorReader::CopyRecord() {
  auto slot = [this](std::size_t offset) { return memory_.Int32At(offset).load(); };
  TMySQLTraceObject record;
  record.AppTitle = BlockText(memory_.Block(1), slot(kOffLengthTitle), kMonitorTitleRoom);
  record.DatabaseText = BlockText(memory_.Block(2), slot(kOffLengthBlock2), kMonitorBlockSize);
  record.EventText = BlockText(memory_.Block(3), slot(kOffLengthBlock3), kMonitorBlockSize);
  record.StatementText = BlockText(memory_.Block(4), slot(kOffLengthBlock4), kMonitorBlockSize);
  record.ErrorText = BlockText(memory_.Block(5), slot(kOffLengthBlock5), kMonitorBlockSize);
  record.Moment = memory_.ReadMoment();
  record.Succeeded = static_cast<std::uint8_t>(slot(kOffSucceeded));
  record.Category = static_cast<TTraceCategory>(static_cast<std::uint8_t>(std::clamp(slot(kOffCategory), 0, 255)));
  return record;
}
