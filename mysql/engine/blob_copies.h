// TBlobCopies: the private BLOB copies that edits give a record, kept by the cursor and
// referred to from the record's BLOB slot by a 32-bit handle. Handles are never reused
// and are unique across cursors, so a stale handle, or one from another cursor's record,
// resolves to nothing instead of to freed or foreign memory.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class TBlobCopies {
 public:
  // A new, empty copy and its handle (never 0).
  std::uint32_t Create();
  // The copy of a handle; nullptr for 0, a freed handle, or one this store never gave.
  std::vector<std::uint8_t>* Find(std::uint32_t handle);
  void Free(std::uint32_t handle);
  void Clear() { copies_.clear(); }
  std::size_t Count() const { return copies_.size(); }

 private:
  std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> copies_;
};
