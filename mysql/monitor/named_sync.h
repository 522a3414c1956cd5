// Named synchronisation objects shared between processes, each kept in a shared-memory
// segment of its own name: a recursive mutex that survives an owner dying while holding
// it, and a manual-reset event (stays signalled until reset, wakes every waiter).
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

  // Waits at most `timeout` (forever when negative); false when it timed out. The owner
  // may lock again; each lock needs its unlock.
  bool Lock(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
  void Unlock();
  // The last Lock inherited the mutex from an owner that died holding it.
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
  bool IsSet();
  // True once signalled, false when `timeout` passed first.
  bool Wait(std::chrono::milliseconds timeout);

 private:
  struct TShared;
  std::unique_ptr<TSharedSegment> segment_;
  TShared* shared_ = nullptr;
};
