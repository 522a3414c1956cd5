// The channel from the hook to monitor applications through the shared blocks: it
// owns the process's shared objects and starts the writer thread when there is work.
#pragma once

#include <memory>
#include <mutex>

#include "mysql/monitor/monitor_publisher.h"
#include "mysql/monitor/monitor_writer.h"
#include "mysql/monitor/shared_monitor_memory.h"

// How long traces still queued at program end may take to reach a monitor.
inline constexpr auto kMonitorFinishWait = std::chrono::milliseconds(1500);
// Traces waiting beyond this many are dropped, so a slow monitor cannot make the
// queue take all memory.
inline constexpr std::size_t kMaxQueuedTraces = 100'000;

class TSharedMemoryPublisher : public TMonitorPublisher {
 public:
  // Creates or opens the shared objects; raises EMySQLMonitorError when it cannot.
  explicit TSharedMemoryPublisher(const TMonitorObjectNames& names = TMonitorObjectNames());
  ~TSharedMemoryPublisher() override;

  std::int32_t MonitorCount() const override;
  bool CategoryWanted(TTraceCategory category) const override;
  // Stamps the application title and queues the trace; drops it when no monitor is attached.
  void Publish(TMySQLTraceObject trace) override;
  void Stop() override;
  void Finish() override;

  // A writer thread is running.
  bool WriterRunning() const;
  // Traces handed to a writer thread so far.
  std::uint64_t TracesQueued() const { return tracesQueued_.load(); }
  TSharedMonitorMemory& Memory() { return *memory_; }

 private:
  std::shared_ptr<TSharedMonitorMemory> memory_;
  mutable std::mutex writerLock_;
  std::unique_ptr<TMonitorWriterThread> writer_;
  bool stopped_ = false;
  std::atomic<std::uint64_t> tracesQueued_{0};
};
