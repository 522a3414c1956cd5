#include "mysql/client/row_arena.h"

#include <algorithm>

std::uint32_t* TRowArena::ReserveInNewBlock(std::size_t words) {
  blocks_.reserve(blocks_.size() + 1);
  // A very large row gets a block of its own, so the free room of the
  // current block is not thrown away for it.
  if (words > kLargestBlockWords / 2) {
    blocks_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(words));
    bytesAllocated_ += words * sizeof(std::uint32_t);
    return blocks_.back().get();
  }
  const std::size_t size = std::max(nextBlockWords_, words);
  blocks_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(size));
  bytesAllocated_ += size * sizeof(std::uint32_t);
  next_ = blocks_.back().get();
  end_ = next_ + size;
  if (nextBlockWords_ < kLargestBlockWords) nextBlockWords_ *= 2;
  return next_;
}
