// Shared parts of the store-and-walk benchmark: its settings, the table it
// reads, and the measurement each client's run reports. The wire client and
// the C connector are kept in separate files because their headers clash.
#pragma once

#include <chrono>
#include <string>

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
