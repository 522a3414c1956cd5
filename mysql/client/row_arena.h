// TRowArena: the memory of a stored result's rows, handed out from a few large
// blocks and released all at once with the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TRowArena {
 public:
  TRowArena() = default;
  TRowArena(const TRowArena&) = delete;
  TRowArena& operator=(const TRowArena&) = delete;

  // Room for `words` 32-bit words, valid as long as the arena. Only the part
  // passed to Commit stays taken. Throws std::bad_alloc.
  std::uint32_t* Reserve(std::size_t words) {
    if (words <= static_cast<std::size_t>(end_ - next_)) return next_;
    return ReserveInNewBlock(words);
  }
  // Keeps the first `words` of the room Reserve answered at `start`.
  void Commit(std::uint32_t* start, std::size_t words) {
    if (start == next_) next_ += words;
  }

  std::size_t BytesAllocated() const { return bytesAllocated_; }

 private:
  // Blocks start small, for the many one-row results, and grow for large ones.
  static constexpr std::size_t kFirstBlockWords = 1024;
  static constexpr std::size_t kLargestBlockWords = 256 * 1024;

  std::uint32_t* ReserveInNewBlock(std::size_t words);

  std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
  std::uint32_t* next_ = nullptr;
  std::uint32_t* end_ = nullptr;
  std::size_t nextBlockWords_ = kFirstBlockWords;
  std::size_t bytesAllocated_ = 0;
};
