/*
 * Sends traces to attached monitors through one shared memory set, starting a writer thread on
 * demand and replacing it once it has ended. Publish, Stop and Finish share writer_ and stopped_
 * under writerLock_, and after Stop or Finish no trace is queued again.
 */
#include "mysql/monitor/shared_memory_publisher.h"

#include "mysql/monitor/app_title.h"

TSharedMemoryPublisher::TSharedMemoryPublisher(const TMonitorObjectNames& names)
    : memory_(std::make_shared<TSharedMonitorMemory>(names)) {}

TSharedMemoryPublisher::~TSharedMemoryPublisher() { Stop(); }

std::int32_t TSharedMemoryPublisher::MonitorCount() const { return SharedCount(memory_->MonitorCount()); }

bool TSharedMemoryPublisher::CategoryWanted(TTraceCategory category) const {
  return SharedCount(memory_->Switch(category)) > 0;
}

void TSharedMemoryPublisher::Publish(TMySQLTraceObject trace) {
  // Checked before taking the lock, so while no monitor is attached a trace costs neither the
  // title nor the lock.
  if (MonitorCount() <= 0) return;
  trace.AppTitle = ApplicationTitle();
  std::lock_guard guard(writerLock_);
  if (stopped_) return;
  // A writer that ended for lack of monitors has left its loop, so joining it is quick.
  if (writer_ && writer_->Ended()) writer_.reset();
  if (!writer_) writer_ = std::make_unique<TMonitorWriterThread>(memory_);
  if (writer_->QueuedCount() >= kMaxQueuedTraces) return;
  // A false return means the trace was not taken, and it was passed as a copy, so trace is still
  // whole for the replacement writer.
  if (!writer_->AddTrace(trace)) {
    writer_.reset();
    writer_ = std::make_unique<TMonitorWriterThread>(memory_);
    if (!writer_->AddTrace(std::move(trace))) return;
  }
  ++tracesQueued_;
}

void TSharedMemoryPublisher::Stop() {
  std::unique_ptr<TMonitorWriterThread> writer;
  {
    std::lock_guard guard(writerLock_);
    stopped_ = true;
    // Moved out under the lock but destroyed or finished after it, so Publish callers are not held
    // up while the thread is joined.
    writer = std::move(writer_);
  }
  writer.reset();
}

void TSharedMemoryPublisher::Finish() {
  std::unique_ptr<TMonitorWriterThread> writer;
  {
    std::lock_guard guard(writerLock_);
    stopped_ = true;
    writer = std::move(writer_);
  }
  if (writer) writer->FinishBy(std::chrono::steady_clock::now() + kMonitorFinishWait);
}

bool TSharedMemoryPublisher::WriterRunning() const {
  std::lock_guard guard(writerLock_);
  return writer_ && !writer_->Ended();
}
