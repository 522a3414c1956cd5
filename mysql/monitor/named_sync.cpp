#include "mysql/monitor/named_sync.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <thread>

namespace {

// Whoever claims a fresh segment builds the primitives in it; the others wait for that.
enum : std::uint32_t { kUninitialised = 0, kInitialising = 1, kReady = 2 };
constexpr auto kInitialiseWait = std::chrono::seconds(1);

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
  const auto deadline = std::chrono::steady_clock::now() + kInitialiseWait;
  while (state.load(std::memory_order_acquire) != kReady) {
    if (std::chrono::steady_clock::now() > deadline) {
      // The process that claimed it died half-way: build it ourselves.
      build(*shared);
      state.store(kReady, std::memory_order_release);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return shared;
}

void InitRobustMutex(pthread_mutex_t& mutex, int type) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, type);
  pthread_mutex_init(&mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

timespec DeadlineOn(clockid_t clock, std::chrono::milliseconds timeout) {
  timespec now{};
  clock_gettime(clock, &now);
  const long long nanos = now.tv_nsec + (timeout.count() % 1000) * 1'000'000LL;
  now.tv_sec += static_cast<time_t>(timeout.count() / 1000 + nanos / 1'000'000'000LL);
  now.tv_nsec = static_cast<long>(nanos % 1'000'000'000LL);
  return now;
}

// Locks a robust mutex; a lock inherited from a dead owner is made usable again.
int LockRobust(pthread_mutex_t& mutex, const timespec* deadline, bool* ownerDied = nullptr) {
  int rc = deadline ? pthread_mutex_timedlock(&mutex, deadline) : pthread_mutex_lock(&mutex);
  if (ownerDied) *ownerDied = rc == EOWNERDEAD;
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&mutex);
    rc = 0;
  }
  return rc;
}

}  // namespace

struct TNamedMutex::TShared {
  std::uint32_t state;
  pthread_mutex_t mutex;
};

TNamedMutex::TNamedMutex(const std::string& name)
    : segment_(std::make_unique<TSharedSegment>(name, sizeof(TShared))) {
  shared_ = SharedObject<TShared>(*segment_, [](TShared& shared) {
    InitRobustMutex(shared.mutex, PTHREAD_MUTEX_RECURSIVE);
  });
}

bool TNamedMutex::Lock(std::chrono::milliseconds timeout) {
  bool ownerDied = false;
  int rc = 0;
  if (timeout.count() < 0) {
    rc = LockRobust(shared_->mutex, nullptr, &ownerDied);
  } else {
    const timespec deadline = DeadlineOn(CLOCK_REALTIME, timeout);
    rc = LockRobust(shared_->mutex, &deadline, &ownerDied);
  }
  if (rc == 0) ownerDied_ = ownerDied;
  return rc == 0;
}

void TNamedMutex::Unlock() { pthread_mutex_unlock(&shared_->mutex); }

struct TNamedEvent::TShared {
  std::uint32_t state;
  pthread_mutex_t mutex;
  pthread_cond_t changed;
  std::int32_t signalled;
};

TNamedEvent::TNamedEvent(const std::string& name, bool initiallySignalled)
    : segment_(std::make_unique<TSharedSegment>(name, sizeof(TShared))) {
  shared_ = SharedObject<TShared>(*segment_, [initiallySignalled](TShared& shared) {
    InitRobustMutex(shared.mutex, PTHREAD_MUTEX_NORMAL);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&shared.changed, &attr);
    pthread_condattr_destroy(&attr);
    shared.signalled = initiallySignalled ? 1 : 0;
  });
}

void TNamedEvent::Set() {
  if (LockRobust(shared_->mutex, nullptr) != 0) return;
  shared_->signalled = 1;
  pthread_cond_broadcast(&shared_->changed);
  pthread_mutex_unlock(&shared_->mutex);
}

void TNamedEvent::Reset() {
  if (LockRobust(shared_->mutex, nullptr) != 0) return;
  shared_->signalled = 0;
  pthread_mutex_unlock(&shared_->mutex);
}

bool TNamedEvent::IsSet() {
  if (LockRobust(shared_->mutex, nullptr) != 0) return false;
  const bool signalled = shared_->signalled != 0;
  pthread_mutex_unlock(&shared_->mutex);
  return signalled;
}

bool TNamedEvent::Wait(std::chrono::milliseconds timeout) {
  const timespec deadline = DeadlineOn(CLOCK_MONOTONIC, timeout < std::chrono::milliseconds(0)
                                                            ? std::chrono::milliseconds(0)
                                                            : timeout);
  if (LockRobust(shared_->mutex, nullptr) != 0) return false;
  while (shared_->signalled == 0) {
    const int rc = pthread_cond_timedwait(&shared_->changed, &shared_->mutex, &deadline);
    if (rc == EOWNERDEAD) {
      pthread_mutex_consistent(&shared_->mutex);
    } else if (rc == ETIMEDOUT) {
      break;
    } else if (rc != 0) {
      break;
    }
  }
  const bool signalled = shared_->signalled != 0;
  pthread_mutex_unlock(&shared_->mutex);
  return signalled;
}
