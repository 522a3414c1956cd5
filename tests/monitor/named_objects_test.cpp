// The shared objects: blocks that a second process opens without resetting, a
// recursive mutex that survives its owner dying, manual-reset events across processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "monitor_test_support.h"
#include "mysql/monitor/shared_monitor_memory.h"

namespace {

using namespace std::chrono_literals;

// Objects of their own per test, removed afterwards.
class NamedObjects : public testing::Test {
 protected:
  NamedObjects()
      : names_(montest::TestPrefix() + testing::UnitTest::GetInstance()->current_test_info()->name() + ".") {}
  ~NamedObjects() override { TSharedMonitorMemory::Unlink(names_); }
  TMonitorObjectNames names_;
};

// Runs `body` in a child process; its exit code.
template <typename Body>
int InChild(Body body) {
  montest::JoinWriterThreads();
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(NamedObjects, OpeningExistingObjectsKeepsCountersAndSwitches) {
  TSharedMonitorMemory first(names_);
  EXPECT_EQ(first.MonitorCount().load(), 0);
  EXPECT_EQ(first.Switch(TTraceCategory::Fetch).load(), 0);
  first.MonitorCount().store(2);
  first.ReaderCount().store(1);
  first.Switch(TTraceCategory::Execute).store(1);
  std::memcpy(first.Block(4), "shared", 6);

  // Another process sees the same memory and leaves the counters alone.
  EXPECT_EQ(InChild([&] {
              TSharedMonitorMemory second(names_);
              const bool same = second.MonitorCount().load() == 2 && second.ReaderCount().load() == 1 &&
                                second.Switch(TTraceCategory::Execute).load() == 1 &&
                                std::memcmp(second.Block(4), "shared", 6) == 0;
              second.Switch(TTraceCategory::Fetch).store(5);
              return same ? 0 : 1;
            }),
            0);
  EXPECT_EQ(first.Switch(TTraceCategory::Fetch).load(), 5);

  // Counters a crashed peer left negative start from 0 again.
  first.MonitorCount().store(-3);
  first.ReaderCount().store(-1);
  TSharedMonitorMemory third(names_);
  EXPECT_EQ(third.MonitorCount().load(), 0);
  EXPECT_EQ(third.ReaderCount().load(), 0);
  EXPECT_EQ(third.Switch(TTraceCategory::Execute).load(), 1);
}

TEST_F(NamedObjects, BadNamesAreAMonitorErrorNotACrash) {
  EXPECT_THROW(TSharedMonitorMemory(TMonitorObjectNames("no/slashes.")), EMySQLMonitorError);
  try {
    TSharedMonitorMemory memory(TMonitorObjectNames("no/slashes."));
  } catch (const EMySQLMonitorError& error) {
    EXPECT_STREQ(error.what(), "Cannot create shared resource. (Windows error 22)");
  }
}

TEST_F(NamedObjects, MutexIsRecursiveExclusiveAndSurvivesADeadOwner) {
  TNamedMutex mutex(names_.Mutex());
  ASSERT_TRUE(mutex.Lock(1s));
  ASSERT_TRUE(mutex.Lock(1s));  // again, by its owner
  mutex.Unlock();
  // Still held once: another process cannot take it.
  EXPECT_EQ(InChild([&] { return TNamedMutex(names_.Mutex()).Lock(200ms) ? 1 : 0; }), 0);
  mutex.Unlock();

  // A process that dies holding it does not lock everybody else out.
  EXPECT_EQ(InChild([&] {
              // Kept mapped until the process ends, as a real owner's would be.
              static TNamedMutex owner(names_.Mutex());
              return owner.Lock(1s) ? 0 : 1;
            }),
            0);
  ASSERT_TRUE(mutex.Lock(2s));
  EXPECT_TRUE(mutex.LastOwnerDied());
  mutex.Unlock();
  ASSERT_TRUE(mutex.Lock(2s));
  EXPECT_FALSE(mutex.LastOwnerDied());
  mutex.Unlock();
}

TEST_F(NamedObjects, ManualResetEventsAcrossProcesses) {
  TNamedEvent event(names_.ReadEvent(), false);
  TNamedEvent initiallySet(names_.WriteFinishedEvent(), true);
  EXPECT_TRUE(initiallySet.IsSet());
  // Opening an existing event keeps its state, whatever the opener asks for.
  EXPECT_TRUE(TNamedEvent(names_.WriteFinishedEvent(), false).IsSet());

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.Wait(150ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);

  // A child waits for the event; it stays set for every later wait until reset.
  montest::JoinWriterThreads();
  const pid_t pid = fork();
  if (pid == 0) {
    TNamedEvent child(names_.ReadEvent(), false);
    const bool woke = child.Wait(10s);
    _exit(woke && child.Wait(0ms) ? 0 : 1);
  }
  std::this_thread::sleep_for(100ms);
  event.Set();
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(event.Wait(0ms));
  event.Reset();
  EXPECT_FALSE(event.Wait(0ms));
}

}  // namespace
