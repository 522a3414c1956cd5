// TContainer, a list that owns the objects in it, and TBaseObject, an object that
// registers itself with its owning container for its lifetime.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/object.h"

class TContainer : public TObject {
 public:
  TContainer() = default;
  ~TContainer() override;

  // Appends the object and returns its position; an object already held keeps its position.
  virtual int Add(TObject* item);
  // Remove and Delete detach an object without freeing it: the caller takes it back.
  // An object not held or a position out of range is ignored.
  void Remove(TObject* item);
  void Delete(int index);

  int Count() const { return static_cast<int>(items_.size()); }
  // The object at a position, or nullptr when the position is out of range.
  TObject* Items(int index) const;
  int IndexOf(const TObject* item) const;

  // Frees every object, last first.
  void Clear();

 private:
  std::vector<TObject*> items_;
};

class TBaseObject : public TObject {
 public:
  explicit TBaseObject(TContainer* owner = nullptr);
  ~TBaseObject() override;

  TContainer* Owner() const { return owner_; }

  std::int32_t Tag = 0;

 private:
  TContainer* owner_;
};
