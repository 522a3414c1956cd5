/*
 * Reads memory figures from /proc/self/status and CPU time from the process clock, and adds --rows
 * and --repeat to the shared option reader. StatusKiB returns the number after the first line
 * starting with key, so "VmRSS:   2048 kB" gives 2048, and it returns 0 when no line matches.
 */
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "bench_support.h"
#include "store_bench.h"

namespace {

long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
  return 0;
}

}  // namespace

long ResidentKiB() { return StatusKiB("VmRSS:"); }
long PeakResidentKiB() { return StatusKiB("VmHWM:"); }

void ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  // Writing 5 to clear_refs resets the kernel's peak resident figure, VmHWM.
  clear << "5";
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool ReadStoreBenchOptions(int argc, char** argv, TBenchSettings& s) {
  return ReadBenchOptions(argc, argv, s, [&s](const std::string& option, const std::string& value) {
    // Values below 1, including text atol cannot read, become 1.
    if (option == "--rows")
      s.rows = std::max(1L, std::atol(value.c_str()));
    else if (option == "--repeat")
      s.repeat = std::max(1, std::atoi(value.c_str()));
    else
      return false;
    return true;
  });
}
