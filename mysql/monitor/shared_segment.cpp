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
  int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kSharedObjectMode);
  if (fd >= 0) {
    created_ = true;
  } else if (errno == EEXIST) {
    fd = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
  }
  if (fd < 0) RaiseMonitorError(errno);

  struct stat info {};
  int error = fstat(fd, &info) != 0 ? errno : 0;
  // Traces carry statements with their literal values. An object someone else made (or
  // could make) readable to others is not written to: it may be there to listen in.
  if (error == 0 && (!S_ISREG(info.st_mode) || info.st_uid != geteuid())) error = EACCES;
  // Ours, with access other than the owner's reading and writing (the umask took some, or
  // an earlier build opened the objects to every user): set right before any use.
  if (error == 0 && (info.st_mode & 07777) != kSharedObjectMode && fchmod(fd, kSharedObjectMode) != 0) error = errno;
  // A creator that has not sized the object yet leaves it short; extending it zero-fills,
  // which is what the creator would have done.
  if (error == 0 && static_cast<std::size_t>(info.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0) {
    error = errno;
  }
  if (error != 0) {
    close(fd);
    RaiseMonitorError(error);
  }
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  error = errno;
  close(fd);
  if (mapped == MAP_FAILED) RaiseMonitorError(error);
  data_ = static_cast<unsigned char*>(mapped);
}

TSharedSegment::~TSharedSegment() {
  if (data_) munmap(data_, size_);
}

void TSharedSegment::Unlink(const std::string& name) { shm_unlink(ShmName(name).c_str()); }
