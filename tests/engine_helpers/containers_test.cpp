/*
 * Checks ownership between TContainer and TBaseObject. An object built with an owner joins that
 * container and leaves it when deleted on its own. The container frees what it still holds on
 * Clear or when destroyed, most recently added first. Remove and Delete only detach, leaving the
 * caller to free. Tracked logs its Tag when destroyed, so each test reads both whether and in what
 * order objects were freed.
 */
#include "mysql/engine/containers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its destruction in a shared log.
class Tracked : public TBaseObject {
 public:
  // Tag holds the id the destructor appends to the log.
  Tracked(TContainer* owner, std::vector<int>& log, int id) : TBaseObject(owner), log_(log) {
    Tag = id;
  }
  ~Tracked() override { log_.push_back(Tag); }

 private:
  std::vector<int>& log_;
};

TEST(TContainer, OwnedObjectsRegisterAndLeaveThemselves) {
  std::vector<int> freed;
  TContainer container;
  auto* a = new Tracked(&container, freed, 1);
  auto* b = new Tracked(&container, freed, 2);
  auto* c = new Tracked(&container, freed, 3);
  EXPECT_EQ(container.Count(), 3);
  EXPECT_EQ(container.Items(1), b);
  // Items returns null for indexes past the end or below zero instead of failing.
  EXPECT_EQ(container.Items(3), nullptr);
  EXPECT_EQ(container.Items(-1), nullptr);
  EXPECT_EQ(a->Owner(), &container);

  delete b;  // an object freed on its own leaves its container
  EXPECT_EQ(container.Count(), 2);
  EXPECT_EQ(container.Items(1), c);
  EXPECT_EQ(container.Add(a), 0);  // already held: not added twice
  EXPECT_EQ(container.Count(), 2);

  container.Clear();  // frees the rest, last first
  // The log shows 2 from the explicit delete, then 3 and 1 from Clear.
  EXPECT_EQ(freed, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(container.Count(), 0);
}

TEST(TContainer, DestroyingTheContainerFreesWhatItHolds) {
  std::vector<int> freed;
  {
    TContainer container;
    new Tracked(&container, freed, 1);
    new Tracked(&container, freed, 2);
  }
  EXPECT_EQ(freed, (std::vector<int>{2, 1}));
}

TEST(TContainer, RemoveAndDeleteDetachWithoutFreeing) {
  std::vector<int> freed;
  TContainer container;
  // Objects built without an owner are added by hand; Add returns each one's index, 0 then 1.
  auto* a = new Tracked(nullptr, freed, 1);
  auto* b = new Tracked(nullptr, freed, 2);
  EXPECT_EQ(container.Add(a), 0);
  EXPECT_EQ(container.Add(b), 1);
  container.Remove(a);
  container.Remove(a);  // not held any more: ignored
  container.Delete(5);  // out of range: ignored
  EXPECT_EQ(container.Count(), 1);
  container.Delete(0);
  EXPECT_EQ(container.Count(), 0);
  EXPECT_TRUE(freed.empty());
  delete a;
  delete b;
}

TEST(TBaseObject, CanLiveWithoutOwner) {
  std::vector<int> freed;
  { Tracked alone(nullptr, freed, 9); EXPECT_EQ(alone.Owner(), nullptr); }
  EXPECT_EQ(freed, (std::vector<int>{9}));
}

}  // namespace
