// A named shared-memory segment: a POSIX shared memory object of a fixed size, created
// or opened by name and mapped read/write into this process.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// The monitor's shared objects could not be created or opened.
class EMySQLMonitorError : public std::runtime_error {
 public:
  explicit EMySQLMonitorError(const std::string& message) : std::runtime_error(message) {}
};

// Raises EMySQLMonitorError with the system error code in the monitor's wording.
[[noreturn]] void RaiseMonitorError(int systemError);

// Access to the objects: their owner's only.
inline constexpr unsigned kSharedObjectMode = 0600;

class TSharedSegment {
 public:
  // Creates the object (readable and writable by its owner only, whatever the umask) or
  // opens it when it exists, and maps `size` bytes. A new segment is zero-filled. An
  // existing object is used only when it belongs to this process's user; its access is
  // narrowed to the owner if it was wider.
  TSharedSegment(const std::string& name, std::size_t size);
  ~TSharedSegment();
  TSharedSegment(const TSharedSegment&) = delete;
  TSharedSegment& operator=(const TSharedSegment&) = delete;

  // The object did not exist before this process created it.
  bool Created() const { return created_; }
  unsigned char* Data() const { return data_; }
  std::size_t Size() const { return size_; }

  // Removes the name; mappings stay valid until closed. Missing names are ignored.
  static void Unlink(const std::string& name);

 private:
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  bool created_ = false;
};
