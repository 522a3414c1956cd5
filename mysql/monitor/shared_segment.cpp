#include "mysql/monitor/shared_segment.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// POSIX names are one path component with a leading slash.
std::string ShmName(const std::string& name) { return "/" + name; }

}  // namespace

void RaiseMonitorError(int systemError) {
  throw EMySQLMonitorError("Cannot create shared resource. (Windows error " + std::to_string(systemError) + ")");
}

TSharedSegment::TSharedSegment(const std::string& name, std::size_t size) : size_(size) {
  if (name.empty() || name.find('/') != std::string::npos) RaiseMonitorError(EINVAL);
  const std::string shmName = ShmName(name);
  int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    created_ = true;
    // Any process may attach, whatever this one's umask.
    fchmod(fd, 0666);
  } else if (errno == EEXIST) {
    fd = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
  }
  if (fd < 0) RaiseMonitorError(errno);

  struct stat info {};
  // A creator that has not sized the object yet leaves it short; extending it zero-fills,
  // which is what the creator would have done.
  if (fstat(fd, &info) != 0 || (static_cast<std::size_t>(info.st_size) < size && ftruncate(fd, size) != 0)) {
    const int error = errno;
    close(fd);
    RaiseMonitorError(error);
  }
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const int error = errno;
  close(fd);
  if (mapped == MAP_FAILED) RaiseMonitorError(error);
  data_ = static_cast<unsigned char*>(mapped);
}

TSharedSegment::~TSharedSegment() {
  if (data_) munmap(data_, size_);
}

void TSharedSegment::Unlink(const std::string& name) { shm_unlink(ShmName(name).c_str()); }
