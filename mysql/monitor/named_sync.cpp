#include "mysql/monitor/named_sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Whoever claims a fresh segment builds the primitives in it; the others wait for that.
enum : std::uint32_t { kUninitialised = 0, kInitialising = 1, kReady = 2 };
constexpr auto kInitialiseWait = std::chrono::seconds(1);

// A busy mutex is tried again after a pause growing up to this: the owner holds it for
// one record, a few milliseconds at most, and polling keeps the wait on the monotonic clock.
constexpr auto kFirstLockPause = std::chrono::microseconds(100);
constexpr auto kLongestLockPause = std::chrono::milliseconds(4);
// A waiter looks at the event's word at least this often, so a wake-up lost with a
// setter killed between its store and its wake costs this much, never the whole wait.
constexpr auto kLongestEventNap = std::chrono::milliseconds(50);

template <typename Shared, typename Build>
Shared* SharedObject(TSharedSegment& segment, Build build) {
  auto* shared = reinterpret_cast<Shared*>(segment.Data());
  std::atomic_ref<std::uint32_t> state(shared->state);
  std::uint32_t expected = kUninitialised;
  if (state.compare_exchange_strong(expected, kInitialising)) {
    build(*shared);
    state.store(kReady, std::memory_order_release);
    return shared;
  }
  const auto deadline = Clock::now() + kInitialiseWait;
  while (state.load(std::memory_order_acquire) != kReady) {
    if (Clock::now() > deadline) {
      // The process that claimed it died half-way: build it ourselves.
      build(*shared);
      state.store(kReady, std::memory_order_release);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return shared;
}

timespec Timespec(std::chrono::nanoseconds span) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

// Shared (not process-private) futex operations: the word lives in a mapping of the
// named object, so the kernel matches waiters and wakers of every process mapping it.
void FutexWait(std::int32_t* word, std::int32_t expected, std::chrono::nanoseconds timeout) {
  const timespec relative = Timespec(timeout);
  syscall(SYS_futex, word, FUTEX_WAIT, expected, &relative, nullptr, 0);
}

void FutexWakeAll(std::int32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

}  // namespace

struct TNamedMutex::TShared {
  std::uint32_t state;
  pthread_mutex_t mutex;
};

TNamedMutex::TNamedMutex(const std::string& name)
    : segment_(std::make_unique<TSharedSegment>(name, sizeof(TShared))) {
  shared_ = SharedObject<TShared>(*segment_, [](TShared& shared) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&shared.mutex, &attr);
    pthread_mutexattr_destroy(&attr);
  });
}

bool TNamedMutex::Lock(std::chrono::milliseconds timeout) {
  // Tried rather than waited for with a time limit: the timed lock measures its limit on
  // the wall clock, which may be set back by any amount while we wait.
  const auto deadline = Clock::now() + timeout;
  std::chrono::nanoseconds pause = kFirstLockPause;
  for (;;) {
    const int rc = pthread_mutex_trylock(&shared_->mutex);
    if (rc == 0) {
      ownerDied_ = false;
      return true;
    }
    if (rc == EOWNERDEAD) {
      // The owner died holding it: the lock is ours and usable again; what it guarded is
      // for the caller to repair (LastOwnerDied).
      pthread_mutex_consistent(&shared_->mutex);
      ownerDied_ = true;
      return true;
    }
    // Anything but "held by a live owner" (no longer recoverable, too many recursive
    // locks) will not change by waiting.
    if (rc != EBUSY) return false;
    const auto left = deadline - Clock::now();
    if (left <= std::chrono::nanoseconds(0)) return false;
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(pause, left));
    pause = std::min<std::chrono::nanoseconds>(pause * 2, kLongestLockPause);
  }
}

void TNamedMutex::Unlock() { pthread_mutex_unlock(&shared_->mutex); }

// Earlier builds kept a lock and a condition variable in front of the word: a process
// killed inside either left them locked for everybody. The space stays, unused, so the
// word keeps its place in objects those builds left in /dev/shm.
struct TNamedEvent::TShared {
  std::uint32_t state;
  pthread_mutex_t unusedLock;
  pthread_cond_t unusedCondition;
  std::int32_t signalled;
};

TNamedEvent::TNamedEvent(const std::string& name, bool initiallySignalled)
    : segment_(std::make_unique<TSharedSegment>(name, sizeof(TShared))) {
  shared_ = SharedObject<TShared>(*segment_, [initiallySignalled](TShared& shared) {
    std::atomic_ref<std::int32_t>(shared.signalled).store(initiallySignalled ? 1 : 0);
  });
}

std::atomic_ref<std::int32_t> TNamedEvent::Signalled() const {
  return std::atomic_ref<std::int32_t>(shared_->signalled);
}

void TNamedEvent::Set() {
  Signalled().store(1, std::memory_order_release);
  // Woken even when it was set already: a setter killed between its store and its wake
  // may have left waiters asleep on a signalled word.
  FutexWakeAll(&shared_->signalled);
}

void TNamedEvent::Reset() { Signalled().store(0, std::memory_order_release); }

bool TNamedEvent::IsSet() const { return Signalled().load(std::memory_order_acquire) != 0; }

bool TNamedEvent::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
  for (;;) {
    const std::int32_t word = Signalled().load(std::memory_order_acquire);
    if (word != 0) return true;
    const auto left = deadline - Clock::now();
    if (left <= std::chrono::nanoseconds(0)) return false;
    // Returns at once if the word is no longer what we saw, on a wake, or after the nap.
    FutexWait(&shared_->signalled, word, std::min<std::chrono::nanoseconds>(left, kLongestEventNap));
  }
}
