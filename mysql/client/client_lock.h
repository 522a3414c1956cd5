// TClientLock: the thread-safe client's lock. A thread may enter it again
// while holding it; a result still being read keeps one level of it, which is
// given back by whichever thread finishes or frees that result.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class TClientLock {
 public:
  // Waits until the lock is free or already held by this thread.
  void Lock();
  // Gives back one level; the last one frees the lock for every thread.
  void Unlock();

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::thread::id owner_;
  int depth_ = 0;
};
