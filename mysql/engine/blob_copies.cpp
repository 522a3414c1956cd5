/*
 * Hands out and keeps BLOB copies under handles drawn from one counter shared by every store in
 * the program.
 */
#include "mysql/engine/blob_copies.h"

#include <atomic>

namespace {

std::atomic<std::uint32_t> lastHandle{0};

}  // namespace

std::uint32_t TBlobCopies::Create() {
  std::uint32_t handle = 0;
  // Skips 0 and, after a wrap-around, any handle still in use here.
  do {
    handle = ++lastHandle;
  } while (handle == 0 || copies_.contains(handle));
  copies_.emplace(handle, std::vector<std::uint8_t>());
  return handle;
}

std::vector<std::uint8_t>* TBlobCopies::Find(std::uint32_t handle) {
  if (handle == 0) return nullptr;
  const auto found = copies_.find(handle);
  return found == copies_.end() ? nullptr : &found->second;
}

void TBlobCopies::Free(std::uint32_t handle) { copies_.erase(handle); }
