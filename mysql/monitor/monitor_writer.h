// The writer thread: publishes queued traces into the shared blocks, one at a time
// under the named mutex, and runs the read handshake with the attached monitors.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

#include "mysql/monitor/shared_monitor_memory.h"
#include "mysql/monitor/trace_queue.h"

class TMonitorWriterThread {
 public:
  // Starts the thread at once.
  explicit TMonitorWriterThread(std::shared_ptr<TSharedMonitorMemory> memory);
  // Asks the thread to stop now (dropping what is queued) and waits for it.
  ~TMonitorWriterThread();
  TMonitorWriterThread(const TMonitorWriterThread&) = delete;
  TMonitorWriterThread& operator=(const TMonitorWriterThread&) = delete;

  // Queues a trace; false when the thread has ended (no monitor was left) and took none.
  bool AddTrace(TMySQLTraceObject trace);
  // Delivers what is queued, giving up at `deadline`, then ends; waits for the thread.
  void FinishBy(std::chrono::steady_clock::time_point deadline);
  // The thread has left its loop.
  bool Ended() const { return ended_.load(); }
  std::size_t QueuedCount() const { return traceQueue_.Size(); }

  std::atomic<bool> ShutdownRequested{false};

 private:
  enum class TWait { Signalled, TimedOut, Abandoned };

  void Execute();
  void WriteTrace();
  void WriteText(std::string_view text, int block, std::size_t lengthSlot);
  void EndWrite();
  // One handshake slice of a second, cut short when the thread must stop.
  TWait WaitSlice(TNamedEvent& event);
  bool MustAbandon() const;

  std::shared_ptr<TSharedMonitorMemory> memory_;
  TTraceQueue traceQueue_;
  std::atomic<bool> finishing_{false};
  std::atomic<std::chrono::steady_clock::rep> finishDeadline_{0};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};
