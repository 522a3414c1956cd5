// Reads a field of a packed record by value. gtest's assertions bind their
// arguments to references, which a packed (unaligned) field must not be.
#pragma once

namespace testsupport {

template <typename T>
T Unpacked(T value) {
  return value;
}

}  // namespace testsupport
