#include "mysql/engine/containers.h"

#include <algorithm>

TContainer::~TContainer() { Clear(); }

int TContainer::Add(TObject* item) {
  const int existing = IndexOf(item);
  if (existing >= 0) return existing;
  items_.push_back(item);
  return Count() - 1;
}

void TContainer::Remove(TObject* item) {
  const auto found = std::find(items_.begin(), items_.end(), item);
  if (found != items_.end()) items_.erase(found);
}

void TContainer::Delete(int index) {
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

TObject* TContainer::Items(int index) const {
  return index >= 0 && index < Count() ? items_[index] : nullptr;
}

int TContainer::IndexOf(const TObject* item) const {
  const auto found = std::find(items_.begin(), items_.end(), item);
  return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void TContainer::Clear() {
  // Each item leaves the list before it is freed, so an item that removes itself
  // from its owner while being destroyed finds nothing to remove.
  while (!items_.empty()) {
    TObject* item = items_.back();
    items_.pop_back();
    delete item;
  }
}

TBaseObject::TBaseObject(TContainer* owner) : owner_(owner) {
  if (owner_) owner_->Add(this);
}

TBaseObject::~TBaseObject() {
  if (owner_) owner_->Remove(this);
}
