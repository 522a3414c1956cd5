/*
 * Lock waits until the depth is zero or this thread is the owner, then adds one level. The Unlock
 * that brings the depth to zero clears the owner and wakes every waiting thread; an Unlock with
 * nothing held does nothing.
 */
#include "mysql/client/client_lock.h"

void TClientLock::Lock() {
  std::unique_lock<std::mutex> state(mutex_);
  const std::thread::id self = std::this_thread::get_id();
  released_.wait(state, [&] { return depth_ == 0 || owner_ == self; });
  owner_ = self;
  ++depth_;
}

void TClientLock::Unlock() {
  {
    const std::lock_guard<std::mutex> state(mutex_);
    if (depth_ == 0) return;
    if (--depth_ > 0) return;
    owner_ = std::thread::id();
  }
  released_.notify_all();
}
