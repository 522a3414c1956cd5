// TSocketHandle: sole owner of one socket descriptor. -1 is the only value
// meaning "no socket", so no path can leave a valid-looking 0 behind.
#pragma once

#include <unistd.h>

class TSocketHandle {
 public:
  static constexpr int kNone = -1;

  TSocketHandle() = default;
  explicit TSocketHandle(int fd) : fd_(fd < 0 ? kNone : fd) {}
  ~TSocketHandle() { Reset(); }
  TSocketHandle(const TSocketHandle&) = delete;
  TSocketHandle& operator=(const TSocketHandle&) = delete;
  TSocketHandle(TSocketHandle&& other) noexcept : fd_(other.Release()) {}
  TSocketHandle& operator=(TSocketHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ != kNone; }
  // Gives up ownership without closing.
  int Release() {
    const int fd = fd_;
    fd_ = kNone;
    return fd;
  }
  // Closes the descriptor held, if any, and takes `fd`. The close's result
  // (0 when nothing was held).
  int Reset(int fd = kNone) {
    const int old = fd_;
    fd_ = fd < 0 ? kNone : fd;
    return old != kNone ? ::close(old) : 0;
  }

 private:
  int fd_ = kNone;
};
