// Named synchronisation objects shared between processes, each kept in a shared-memory
// segment of its own name: a recursive mutex that survives an owner dying while holding
// it, and a manual-reset event (stays signalled until reset, wakes every waiter).
//
// Any process using them may be killed at any instruction, so nothing here waits without
// a time limit, and nothing a dead process leaves behind can block the others: the mutex
// is robust (the next locker inherits it), and an event is a single word with no lock.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "mysql/monitor/shared_segment.h"

class TNamedMutex {
 public:
  // Creates the mutex (not owned) or opens the existing one; EMySQLMonitorError on failure.
  explicit TNamedMutex(const std::string& name);

  // Waits at most `timeout` (measured on the monotonic clock); false when it timed out or
  // the mutex cannot be taken at all. The owner may lock again; each lock needs its unlock.
  bool Lock(std::chrono::milliseconds timeout);
  void Unlock();
  // The last Lock inherited the mutex from an owner that died holding it: whatever the
  // mutex guarded may be half-done and is the new owner's to repair.
  bool LastOwnerDied() const { return ownerDied_; }

 private:
  struct TShared;
  bool ownerDied_ = false;
  std::unique_ptr<TSharedSegment> segment_;
  TShared* shared_ = nullptr;
};

class TNamedEvent {
 public:
  // Creates the event with the given state or opens the existing one (its state kept).
  TNamedEvent(const std::string& name, bool initiallySignalled);

  void Set();
  void Reset();
  bool IsSet() const;
  // True once signalled, false when `timeout` passed first.
  bool Wait(std::chrono::milliseconds timeout);

 private:
  struct TShared;
  std::atomic_ref<std::int32_t> Signalled() const;

  std::unique_ptr<TSharedSegment> segment_;
  TShared* shared_ = nullptr;
};
