// Peers that die at any point of a transfer (kill -9 of a viewer or a writer), damaged
// counters, and the access of the shared objects: nothing a dead or hostile peer leaves
// behind may block another program, and programs exit within their bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "monitor_test_support.h"
#include "mysql/monitor/app_title.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using montest::ChildProcess;
using montest::Collector;

constexpr const char* kPeerReady = "peer-ready";

void SayReady() {
  std::printf("%s\n", kPeerReady);
  std::fflush(stdout);
}

[[noreturn]] void WaitToBeKilled() {
  for (;;) pause();
}

// Run as a child by the tests below: plays the peer that MONITOR_PEER_ROLE names, says
// so on its output once it stands at the point where it is to be killed, and waits.
TEST(MonitorPeerChild, DISABLED_Play) {
  const char* role = std::getenv("MONITOR_PEER_ROLE");
  ASSERT_NE(role, nullptr);
  const std::string_view part = role;
  TSharedMonitorMemory memory;
  if (part == "viewer-ready") {
    // Attached, ready (reader count raised, read event set), waiting for the write event.
    TMonitorReader reader;
    reader.Next(100ms);
    SayReady();
    WaitToBeKilled();
  } else if (part == "viewer-reading") {
    TMonitorReader reader;
    SayReady();
    for (;;) reader.Next(10ms);
  } else if (part == "writer-holding-mutex") {
    // In the middle of writing a record: texts half written, a length not yet right.
    ASSERT_TRUE(memory.Mutex().Lock(10s));
    std::memset(memory.Block(4), 'x', kMonitorBlockSize);
    memory.Int32At(kOffLengthBlock4).store(INT_MAX);
    SayReady();
    WaitToBeKilled();
  } else if (part == "writer-mid-handshake") {
    // The record is out: write-finished reset, write event set, readers copying.
    ASSERT_TRUE(memory.Mutex().Lock(10s));
    memory.WriteFinishedEvent().Reset();
    memory.ReadFinishedEvent().Reset();
    memory.ReadEvent().Reset();
    memory.WriteEvent().Set();
    SayReady();
    WaitToBeKilled();
  } else if (part == "hammer") {
    // Every operation on every shared object, as fast as it goes, to be killed anywhere.
    TNamedEvent* events[] = {&memory.WriteEvent(), &memory.WriteFinishedEvent(), &memory.ReadEvent(),
                             &memory.ReadFinishedEvent()};
    SayReady();
    for (unsigned i = 0;; ++i) {
      TNamedEvent& event = *events[i % 4];
      event.Set();
      event.Wait(0ms);
      event.Reset();
      event.Wait(1ms);
      event.IsSet();
      if (memory.Mutex().Lock(1ms)) {
        event.Set();
        memory.Mutex().Unlock();
      }
    }
  } else if (part == "touch-everything") {
    // Each object answers at once, its state left as it was: no lock is left held by a
    // dead peer. (A live writer may hold the mutex for a record's handshake.)
    for (TNamedEvent* event : {&memory.WriteEvent(), &memory.WriteFinishedEvent(), &memory.ReadEvent(),
                               &memory.ReadFinishedEvent()}) {
      event->Wait(0ms);
      if (event->IsSet()) {
        event->Set();
      } else {
        event->Reset();
      }
    }
    ASSERT_TRUE(memory.Mutex().Lock(8s));
    memory.Mutex().Unlock();
    SayReady();
  } else {
    FAIL() << "unknown role " << role;
  }
}

// Run as a child: sends five execute traces tagged MONITOR_CHILD_TAG and ends at once.
TEST(MonitorPeerChild, DISABLED_WriteAndEnd) {
  const char* tag = std::getenv("MONITOR_CHILD_TAG");
  ASSERT_NE(tag, nullptr);
  SetApplicationTitle(std::string("writer-") + tag);
  montest::FakeConnection connection;
  for (int i = 0; i < 5; ++i) {
    MonitorHook()->TraceStatementExecute(connection, std::string(tag) + " " + std::to_string(i), true);
  }
}

std::unique_ptr<ChildProcess> StartPeer(const std::string& role) {
  auto peer = montest::SelfChild("MonitorPeerChild.DISABLED_Play", {{"MONITOR_PEER_ROLE", role}});
  EXPECT_TRUE(peer->WaitForOutput(kPeerReady)) << role << ": " << peer->Output();
  return peer;
}

void Kill(std::unique_ptr<ChildProcess>& peer) {
  peer->Signal(SIGKILL);
  peer->Finish(10s);
}

// A writer program with its traces; how long it took to end.
Clock::duration RunWriterProgram(const std::string& tag) {
  const auto start = Clock::now();
  auto writer = montest::SelfChild("MonitorPeerChild.DISABLED_WriteAndEnd", {{"MONITOR_CHILD_TAG", tag}});
  EXPECT_EQ(writer->Finish(20s), 0) << tag << ": " << writer->Output();
  return Clock::now() - start;
}

// What a dead peer must not have broken: every object answers at once (checked in a child
// process, so a lock left held fails the test instead of hanging it); then a new viewer
// gets what this program and a short-lived writer program send, the writer program ends
// within its bound, and sqlmonitor keeps its time limit.
void ExpectMonitorWorks(const std::string& label) {
  SCOPED_TRACE(label);
  {
    auto checker = montest::SelfChild("MonitorPeerChild.DISABLED_Play", {{"MONITOR_PEER_ROLE", "touch-everything"}});
    EXPECT_EQ(checker->Finish(15s), 0) << checker->Output();
    ASSERT_NE(checker->Output().find(kPeerReady), std::string::npos) << checker->Output();
  }

  Collector viewer;
  // A program that stays: its writer counts off, within a record or two, what the dead
  // peer left in the counters (a ready viewer counts as a reader, then as a monitor).
  const std::string marker = "mon-alive-" + label;
  montest::SendMarker(marker + "a");
  montest::SendMarker(marker + "b");
  ASSERT_TRUE(montest::Eventually([&] { return viewer.Received(marker + "b"); }, 15s));
  EXPECT_TRUE(viewer.Received(marker + "a"));

  // A short-lived program: delivers its traces and ends within the bound at exit.
  const auto took = RunWriterProgram(label);
  EXPECT_LT(took, 8s);
  EXPECT_TRUE(montest::Eventually([&] { return viewer.Received(label + " 4"); }, 5s));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(viewer.Received(label + " " + std::to_string(i))) << i;

  const auto start = Clock::now();
  ChildProcess sqlmonitor({montest::ToolPath("sqlmonitor"), "--prefix", montest::TestPrefix(), "--seconds", "1"});
  EXPECT_EQ(sqlmonitor.Finish(10s), 0);
  EXPECT_LT(Clock::now() - start, 5s);
}

// Dead peers' counts counted off, so the next test starts from a clean count.
void SettleCounts() {
  TSharedMonitorMemory& memory = montest::Publisher().Memory();
  memory.MonitorCount().store(0);
  memory.ReaderCount().store(0);
  for (TTraceCategory category : kAllTraceCategories) memory.Switch(category).store(0);
  ASSERT_TRUE(montest::Eventually([] { return !montest::Publisher().WriterRunning(); }, 15s));
}

TEST(MonitorDeadPeer, KilledAtEachPointOfTheTransfer) {
  for (const char* role : {"viewer-ready", "writer-holding-mutex", "writer-mid-handshake"}) {
    auto peer = StartPeer(role);
    Kill(peer);
    ExpectMonitorWorks(role);
    SettleCounts();
  }
}

TEST(MonitorDeadPeer, KilledAnywhereInsideTheSharedObjects) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 10; ++round) {
    auto peer = StartPeer("hammer");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
    Kill(peer);
    auto checker = montest::SelfChild("MonitorPeerChild.DISABLED_Play", {{"MONITOR_PEER_ROLE", "touch-everything"}});
    ASSERT_EQ(checker->Finish(15s), 0) << "round " << round << ": " << checker->Output();
  }
  ExpectMonitorWorks("hammer");
  SettleCounts();
}

TEST(MonitorDeadPeer, ViewerKilledWhileRecordsFlow) {
  std::mt19937 random(7);
  montest::FakeConnection connection;
  for (int round = 0; round < 4; ++round) {
    auto viewer = StartPeer("viewer-reading");
    for (int i = 0; i < 300; ++i) MonitorHook()->TraceStatementExecute(connection, "mon-flow", true);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
    Kill(viewer);
  }
  ExpectMonitorWorks("flow");
  SettleCounts();
}

TEST(MonitorDeadPeer, WriterProgramEndsWithinItsBoundWhateverThePeers) {
  TSharedMonitorMemory& memory = montest::Publisher().Memory();
  // A viewer that attached and never answers.
  memory.MonitorCount().fetch_add(1);
  memory.Switch(TTraceCategory::Execute).fetch_add(1);
  EXPECT_LT(RunWriterProgram("silent"), 6s);

  // Another program holds the named mutex and never lets go (stopped, not dead).
  memory.MonitorCount().store(1);
  ASSERT_TRUE(memory.Mutex().Lock(5s));
  EXPECT_LT(RunWriterProgram("blocked"), 6s);
  memory.Mutex().Unlock();
  SettleCounts();
}

TEST(MonitorDeadPeer, DamagedCountersNeitherOverflowNorWedge) {
  TSharedMonitorMemory& memory = montest::Publisher().Memory();
  int round = 0;
  for (const std::int32_t damage : {INT_MAX, INT_MAX - 1, 70'000, -1, INT_MIN}) {
    SCOPED_TRACE(damage);
    for (std::size_t offset : {kOffMonitorCount, kOffReaderCount}) memory.Int32At(offset).store(damage);
    memory.Switch(TTraceCategory::Execute).store(damage);
    // Damage is no count: it neither wants traces nor stands for monitors.
    EXPECT_EQ(MonitorHook()->MonitorCount(), 0);
    {
      Collector viewer;
      EXPECT_EQ(memory.MonitorCount().load(), 1);
      EXPECT_EQ(memory.Switch(TTraceCategory::Execute).load(), 1);
      // Two records: the second waits for the first one's readers to finish.
      const std::string marker = "mon-damage-" + std::to_string(round++);
      const auto start = Clock::now();
      montest::SendMarker(marker + "a");
      montest::SendMarker(marker + "b");
      EXPECT_TRUE(montest::Eventually([&] { return viewer.Received(marker + "b"); }, 10s));
      EXPECT_TRUE(viewer.Received(marker + "a"));
      EXPECT_LT(Clock::now() - start, 4s);
      EXPECT_GE(memory.ReaderCount().load(), 0);
      EXPECT_LE(memory.ReaderCount().load(), 1);
    }
    EXPECT_EQ(memory.MonitorCount().load(), 0);
    EXPECT_EQ(memory.Switch(TTraceCategory::Execute).load(), 0);

    // Damage left while a writer waits on the readers is counted off within its slices.
    memory.ReaderCount().store(damage);
    {
      Collector viewer;
      memory.ReaderCount().store(damage);
      const std::string marker = "mon-damage-readers-" + std::to_string(round++);
      montest::SendMarker(marker);
      EXPECT_TRUE(montest::Eventually([&] { return viewer.Received(marker); }, 10s));
    }

    // A program opening the objects clears what is out of range.
    for (std::size_t offset : {kOffMonitorCount, kOffReaderCount}) memory.Int32At(offset).store(damage);
    memory.Switch(TTraceCategory::Fetch).store(damage);
    TSharedMonitorMemory opened;
    EXPECT_EQ(opened.MonitorCount().load(), 0);
    EXPECT_EQ(opened.ReaderCount().load(), 0);
    EXPECT_EQ(opened.Switch(TTraceCategory::Fetch).load(), 0);
  }
  SettleCounts();
}

// The objects' access, as /dev/shm shows it.
struct TObjectAccess {
  unsigned mode = 0;
  uid_t owner = 0;
};

TObjectAccess AccessOf(const std::string& name) {
  struct stat info {};
  EXPECT_EQ(stat(("/dev/shm/" + name).c_str(), &info), 0) << name;
  return {static_cast<unsigned>(info.st_mode & 07777), info.st_uid};
}

std::vector<std::string> ObjectNames(const TMonitorObjectNames& names) {
  std::vector<std::string> all{names.Mutex(), names.WriteEvent(), names.WriteFinishedEvent(), names.ReadEvent(),
                               names.ReadFinishedEvent()};
  for (int block = 1; block <= kMonitorBlockCount; ++block) all.push_back(names.SharedMem(block));
  return all;
}

class MonitorObjectAccess : public testing::Test {
 protected:
  ~MonitorObjectAccess() override { TSharedMonitorMemory::Unlink(names_); }
  TMonitorObjectNames names_{montest::TestPrefix() + "access."};
};

TEST_F(MonitorObjectAccess, OwnerOnlyWhateverTheUmask) {
  // The hook's own objects.
  ASSERT_NO_THROW(montest::Publisher());
  for (const std::string& name : ObjectNames(TMonitorObjectNames(montest::TestPrefix()))) {
    const TObjectAccess access = AccessOf(name);
    EXPECT_EQ(access.mode, 0600u) << name;
    EXPECT_EQ(access.owner, geteuid()) << name;
  }
  for (const mode_t mask : {0000, 0022, 0277}) {
    const mode_t previous = umask(mask);
    { TSharedMonitorMemory memory(names_); }
    umask(previous);
    for (const std::string& name : ObjectNames(names_)) EXPECT_EQ(AccessOf(name).mode, 0600u) << name << " " << mask;
    TSharedMonitorMemory::Unlink(names_);
  }
}

// Leaves an object of that name as somebody else (or an earlier build) made it.
void PlantObject(const std::string& name, mode_t mode, uid_t owner) {
  const int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0) << name;
  ASSERT_EQ(ftruncate(fd, kMonitorBlockSize), 0);
  void* data = mmap(nullptr, kMonitorBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ASSERT_NE(data, MAP_FAILED);
  std::memcpy(data, "planted", 7);
  munmap(data, kMonitorBlockSize);
  if (owner != geteuid()) {
    ASSERT_EQ(fchown(fd, owner, owner), 0);
  }
  ASSERT_EQ(fchmod(fd, mode), 0);
  close(fd);
}

TEST_F(MonitorObjectAccess, ObjectsLeftOpenToEveryoneAreNarrowedOrRefused) {
  // Ours, left open to every user by an earlier build: narrowed and used.
  PlantObject(names_.SharedMem(2), 0666, geteuid());
  {
    TSharedMonitorMemory memory(names_);
    EXPECT_EQ(std::memcmp(memory.Block(2), "planted", 7), 0);
  }
  EXPECT_EQ(AccessOf(names_.SharedMem(2)).mode, 0600u);
  TSharedMonitorMemory::Unlink(names_);

  // Somebody else's: not ours to write traces into (it may be there to read them).
  if (geteuid() != 0) GTEST_SKIP() << "only root can leave an object owned by another user";
  PlantObject(names_.SharedMem(4), 0666, 65534);
  try {
    TSharedMonitorMemory memory(names_);
    ADD_FAILURE() << "another user's object was used";
  } catch (const EMySQLMonitorError& error) {
    EXPECT_STREQ(error.what(), "Cannot create shared resource. (Windows error 13)");
  }
  const TObjectAccess access = AccessOf(names_.SharedMem(4));
  EXPECT_EQ(access.mode, 0666u);
  EXPECT_EQ(access.owner, 65534u);
}

}  // namespace
