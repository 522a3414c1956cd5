/*
 * Hands traces from producer threads to one writer through a mutex-guarded deque and a condition
 * variable. Append queues a trace and wakes one waiter, while the writer waits with a timeout and
 * then takes the oldest. Closing succeeds only on an empty queue, and from then on appends are
 * refused.
 */
#include "mysql/monitor/trace_queue.h"

bool TTraceQueue::Append(TMySQLTraceObject trace) {
  {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    traces_.push_back(std::move(trace));
  }
  appended_.notify_one();
  return true;
}

std::optional<TMySQLTraceObject> TTraceQueue::TakeOldest() {
  std::lock_guard guard(lock_);
  if (traces_.empty()) return std::nullopt;
  TMySQLTraceObject trace = std::move(traces_.front());
  traces_.pop_front();
  return trace;
}

bool TTraceQueue::Empty() const {
  std::lock_guard guard(lock_);
  return traces_.empty();
}

std::size_t TTraceQueue::Size() const {
  std::lock_guard guard(lock_);
  return traces_.size();
}

void TTraceQueue::Clear() {
  std::lock_guard guard(lock_);
  traces_.clear();
}

bool TTraceQueue::CloseIfEmpty() {
  std::lock_guard guard(lock_);
  if (traces_.empty()) closed_ = true;
  return closed_;
}

void TTraceQueue::WaitForTrace(std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  appended_.wait_for(guard, timeout, [this] { return !traces_.empty(); });
}

void TTraceQueue::Wake() {
  { std::lock_guard guard(lock_); }
  appended_.notify_all();
}
