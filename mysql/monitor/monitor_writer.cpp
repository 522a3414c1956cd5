#include "mysql/monitor/monitor_writer.h"

#include <cstring>

#include "mysql/monitor/trace_format.h"

namespace {

constexpr auto kIdlePoll = std::chrono::milliseconds(50);
constexpr auto kHandshakeSlice = std::chrono::milliseconds(1000);
// Handshake slices are waited in steps so a stop request is seen quickly.
constexpr auto kHandshakeStep = std::chrono::milliseconds(50);
constexpr auto kMutexStep = std::chrono::milliseconds(50);

void PutInt32(unsigned char* block, std::size_t offset, std::int32_t value) {
  std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(block + offset)).store(value);
}

}  // namespace

TMonitorWriterThread::TMonitorWriterThread(std::shared_ptr<TSharedMonitorMemory> memory)
    : memory_(std::move(memory)), thread_([this] { Execute(); }) {}

TMonitorWriterThread::~TMonitorWriterThread() {
  ShutdownRequested = true;
  traceQueue_.Wake();
  if (thread_.joinable()) thread_.join();
}

bool TMonitorWriterThread::AddTrace(TMySQLTraceObject trace) { return traceQueue_.Append(std::move(trace)); }

void TMonitorWriterThread::FinishBy(std::chrono::steady_clock::time_point deadline) {
  finishDeadline_ = deadline.time_since_epoch().count();
  finishing_ = true;
  traceQueue_.Wake();
  if (thread_.joinable()) thread_.join();
}

bool TMonitorWriterThread::MustAbandon() const {
  if (ShutdownRequested) return true;
  return finishing_ && std::chrono::steady_clock::now().time_since_epoch().count() >= finishDeadline_;
}

void TMonitorWriterThread::Execute() {
  while (!ShutdownRequested) {
    if (finishing_ && (traceQueue_.Empty() || MustAbandon())) break;
    if (SharedCount(memory_->MonitorCount()) <= 0) {
      traceQueue_.Clear();
      // Nobody to write for: end, unless a trace slipped in meanwhile. The next trace
      // sent with a monitor attached starts a new writer.
      if (traceQueue_.CloseIfEmpty()) break;
      continue;
    }
    if (!traceQueue_.Empty()) {
      WriteTrace();
    } else {
      traceQueue_.WaitForTrace(kIdlePoll);
    }
  }
  traceQueue_.CloseIfEmpty();
  ended_ = true;
}

void TMonitorWriterThread::WriteTrace() {
  TNamedMutex& mutex = memory_->Mutex();
  // Another writer holds the mutex for one handshake at most; still, never hang a
  // program's exit on it.
  while (!mutex.Lock(kMutexStep)) {
    if (MustAbandon()) return;
  }
  // Between records, with the mutex free, the write event is reset and write-finished
  // set, as every writer leaves them. One that died in mid-handshake left them otherwise,
  // and the repair cannot wait for the mutex's next owner to learn of the death (any
  // process may have locked it in between): put back on every record. Readers copying a
  // dead writer's record see the write event gone and drop it.
  memory_->WriteEvent().Reset();
  memory_->WriteFinishedEvent().Set();
  std::optional<TMySQLTraceObject> trace = traceQueue_.TakeOldest();
  if (trace && SharedCount(memory_->MonitorCount()) > 0) {
    try {
      WriteText(TitleForBlock(EscapeTraceText(trace->AppTitle)), 1, kOffLengthTitle);
      WriteText(LastTracePiece(EscapeTraceText(trace->DatabaseText), kMonitorTextPiece), 2, kOffLengthBlock2);
      WriteText(LastTracePiece(EscapeTraceText(trace->EventText), kMonitorTextPiece), 3, kOffLengthBlock3);
      WriteText(LastTracePiece(EscapeTraceText(trace->StatementText), kMonitorTextPiece), 4, kOffLengthBlock4);
      WriteText(LastTracePiece(EscapeTraceText(trace->ErrorText), kMonitorTextPiece), 5, kOffLengthBlock5);
      unsigned char* block1 = memory_->Block(1);
      PutInt32(block1, kOffCategory, static_cast<std::int32_t>(trace->Category));
      memory_->WriteMoment(trace->Moment);
      PutInt32(block1, kOffSucceeded, trace->Succeeded);
    } catch (...) {
    }
    EndWrite();
  }
  mutex.Unlock();
}

void TMonitorWriterThread::WriteText(std::string_view text, int block, std::size_t lengthSlot) {
  unsigned char* block1 = memory_->Block(1);
  PutInt32(block1, lengthSlot, 0);
  if (text.empty()) return;
  std::memcpy(memory_->Block(block), text.data(), text.size());
  PutInt32(block1, lengthSlot, static_cast<std::int32_t>(text.size()));
}

TMonitorWriterThread::TWait TMonitorWriterThread::WaitSlice(TNamedEvent& event) {
  const auto end = std::chrono::steady_clock::now() + kHandshakeSlice;
  for (;;) {
    if (event.Wait(kHandshakeStep)) return TWait::Signalled;
    if (MustAbandon()) return TWait::Abandoned;
    if (std::chrono::steady_clock::now() >= end) return TWait::TimedOut;
  }
}

void TMonitorWriterThread::EndWrite() {
  auto monitors = memory_->MonitorCount();
  auto readers = memory_->ReaderCount();
  bool abandoned = false;

  // Every attached monitor says it is ready. After a second of silence the monitors that
  // are not ready by then are counted off, all at once: a count left high by viewers
  // that died (or damaged) costs one second, not one second for each.
  auto allReady = [&] { return SharedCount(readers) >= SharedCount(monitors); };
  for (;;) {
    const TWait wait = WaitSlice(memory_->ReadEvent());
    if (wait == TWait::Signalled) {
      // The last monitor to get ready sets it. One that died while ready left it set with
      // the others not ready yet: taken back, and the last of them sets it again (if it
      // got ready just before we took it back, the count shows it).
      if (allReady()) break;
      memory_->ReadEvent().Reset();
      if (allReady()) break;
      continue;
    }
    if (wait == TWait::Abandoned) {
      abandoned = true;
      break;
    }
    LowerTo(monitors, SharedCount(readers));
    memory_->ReadEvent().Set();
  }

  if (!abandoned) {
    memory_->WriteFinishedEvent().Reset();
    memory_->ReadFinishedEvent().Reset();
    // Consumed: monitors signal it afresh for the next record.
    memory_->ReadEvent().Reset();
    memory_->WriteEvent().Set();

    // The last reader signals read-finished. Readers that have not finished after a
    // second of silence never will (they died, or the count is damaged): counted off.
    for (;;) {
      const TWait wait = WaitSlice(memory_->ReadFinishedEvent());
      if (wait != TWait::TimedOut) break;
      LowerTo(readers, 0);
      memory_->ReadFinishedEvent().Set();
    }
  }

  memory_->WriteEvent().Reset();
  memory_->WriteFinishedEvent().Set();
}
