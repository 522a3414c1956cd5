// The writer thread's queue of traces, oldest first: filled by the threads doing
// database work, drained by the writer, each access under one short lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "mysql/monitor/monitor_publisher.h"

class TTraceQueue {
 public:
  // False once the queue has been closed: the trace is not taken.
  bool Append(TMySQLTraceObject trace);
  std::optional<TMySQLTraceObject> TakeOldest();
  bool Empty() const;
  std::size_t Size() const;
  void Clear();
  // Closes the queue if it is empty, so no trace can be stranded in it; true if closed.
  bool CloseIfEmpty();
  // Waits until a trace is queued or the time is up.
  void WaitForTrace(std::chrono::milliseconds timeout);
  // Wakes a waiting writer, e.g. to make it look at its shutdown flags.
  void Wake();

 private:
  mutable std::mutex lock_;
  std::condition_variable appended_;
  std::deque<TMySQLTraceObject> traces_;
  bool closed_ = false;
};
