// Shared parts of the store-and-walk benchmark: its settings, the table it
// reads, and the measurement each client's run reports. The wire client and
// the C connector are kept in separate files because their headers clash.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"

struct TBenchSettings {
  std::string host = "127.0.0.1", user = "root", password, database = "test";
  int port = 3306;
  long rows = 200000;
  int repeat = 5;
};

// What one measured run reports back; plain data, so it can cross a pipe.
struct TBenchMeasurement {
  bool ok = false;
  double seconds = 0;     // query + store + walk, wall clock
  double cpuSeconds = 0;  // the same stretch, user + system time of the process
  long peakKiB = 0;       // rise of the resident set's high-water mark over the run
  long long rows = 0, bytes = 0, nulls = 0;
  char error[200] = {};
};

inline const char* kBenchQuery = "SELECT id, code, name, price, qty, ratio, created, note, flag, descr FROM res_bench";

// Reads --rows and --repeat besides the connection options; false on bad usage.
bool ReadStoreBenchOptions(int argc, char** argv, TBenchSettings& settings);

// (Re)creates res_bench with the settings' number of rows.
bool PrepareBenchTable(const TBenchSettings& settings);

TBenchMeasurement RunWireClient(const TBenchSettings& settings, bool compress);
TBenchMeasurement RunConnector(const TBenchSettings& settings, bool compress);
// Opens res_bench as an engine table cursor (its "limit 0" probe, column listing and SELECT),
// then reads every record into one record buffer; rows and NULLs are counted from the buffer.
TBenchMeasurement RunCursorWalk(const TBenchSettings& settings);

// Resident-set figures of this process, in KiB.
long ResidentKiB();
long PeakResidentKiB();
// Starts a new high-water mark at the current resident set.
void ResetPeakResident();
double ProcessCpuSeconds();

// Times `run` (which fills rows, bytes and nulls and answers success) and
// measures how far the resident set rose meanwhile.
template <typename Run>
void Measure(TBenchMeasurement& m, Run run) {
  ResetPeakResident();
  const long baseline = ResidentKiB();
  const double cpu0 = ProcessCpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  m.ok = run();
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  m.cpuSeconds = ProcessCpuSeconds() - cpu0;
  m.peakKiB = PeakResidentKiB() - baseline;
}

// The figures of two walks of the same rows measured side by side.
struct TBenchPair {
  std::vector<double> seconds[2], cpu[2];
  long peakKiB[2] = {0, 0};
  long long rows[2] = {0, 0}, nulls[2] = {0, 0};
};

// Measures run(0) and run(1) the settings' number of times, each run in a process of its
// own. A first round warms the server; its figures are dropped. Rounds alternate who goes
// first. False (after a message) when a run fails or the two walks disagree.
template <typename Run>
bool MeasurePair(const TBenchSettings& s, const char* const names[2], Run run, TBenchPair& pair) {
  for (int round = -1; round < s.repeat; ++round) {
    for (int step = 0; step < 2; ++step) {
      const int k = round % 2 == 0 ? step : 1 - step;
      const TBenchMeasurement m = InChild([&] { return run(k); });
      if (!m.ok) {
        std::fprintf(stderr, "%s: %s\n", names[k], m.error[0] ? m.error : "the measuring process failed");
        return false;
      }
      if (round < 0) continue;
      pair.seconds[k].push_back(m.seconds);
      pair.cpu[k].push_back(m.cpuSeconds);
      pair.peakKiB[k] = std::max(pair.peakKiB[k], m.peakKiB);
      pair.rows[k] = m.rows;
      pair.nulls[k] = m.nulls;
    }
  }
  if (pair.rows[0] != pair.rows[1] || pair.nulls[0] != pair.nulls[1]) {
    std::fprintf(stderr, "the two walks disagree: %lld/%lld rows, %lld/%lld nulls\n", pair.rows[0], pair.rows[1],
                 pair.nulls[0], pair.nulls[1]);
    return false;
  }
  return true;
}

// The table of median and best figures, one line a walk, names in a column `width` wide.
inline void PrintPairTable(const TBenchPair& p, const char* const names[2], int width) {
  std::printf("%-*s %9s %9s %9s %9s %9s %9s\n", width, "", "wall ms", "best", "cpu ms", "best", "peak MiB", "nulls");
  for (int k = 0; k < 2; ++k) {
    std::printf("%-*s %9.1f %9.1f %9.1f %9.1f %9.1f %9lld\n", width, names[k], Median(p.seconds[k]) * 1000,
                Best(p.seconds[k]) * 1000, Median(p.cpu[k]) * 1000, Best(p.cpu[k]) * 1000, p.peakKiB[k] / 1024.0,
                p.nulls[k]);
  }
}
