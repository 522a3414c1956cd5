// Opens the benchmark table through an engine cursor and reads every record with
// GetNextRecord into a record buffer, against the wire client's plain store-and-walk
// of the same rows in the same run. Every measurement runs in a forked process.
//
//   cursor_walk_bench [--rows N] [--repeat R] [-h host] [-P port] [-u user] [-p password] [-D database]
//
// Connection defaults come from TEST_MYSQL_HOST/PORT/USER/PASSWORD/DB.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "store_bench.h"

int main(int argc, char** argv) {
  TBenchSettings s;
  if (!ReadStoreBenchOptions(argc, argv, s)) return 2;
  if (!PrepareBenchTable(s)) return 1;

  const char* names[] = {"store and walk", "cursor walk"};
  std::vector<double> seconds[2], cpu[2];
  long peakKiB[2] = {0, 0};
  long long rows[2] = {0, 0}, nulls[2] = {0, 0};
  // A first round warms the server; its figures are dropped. Rounds alternate who goes first.
  for (int round = -1; round < s.repeat; ++round) {
    for (int step = 0; step < 2; ++step) {
      const int k = round % 2 == 0 ? step : 1 - step;
      const TBenchMeasurement m = InChild([&] { return k == 0 ? RunWireClient(s, false) : RunCursorWalk(s); });
      if (!m.ok) {
        std::fprintf(stderr, "%s: %s\n", names[k], m.error[0] ? m.error : "the measuring process failed");
        return 1;
      }
      if (round < 0) continue;
      seconds[k].push_back(m.seconds);
      cpu[k].push_back(m.cpuSeconds);
      peakKiB[k] = std::max(peakKiB[k], m.peakKiB);
      rows[k] = m.rows;
      nulls[k] = m.nulls;
    }
  }
  if (rows[0] != rows[1] || nulls[0] != nulls[1]) {
    std::fprintf(stderr, "the two walks disagree: %lld/%lld rows, %lld/%lld nulls\n", rows[0], rows[1], nulls[0],
                 nulls[1]);
    return 1;
  }

  std::printf("read %ld rows (10 columns, some NULL), plain connection, %d runs each: median and best\n\n", s.rows,
              s.repeat);
  std::printf("%-16s %9s %9s %9s %9s %9s %9s\n", "", "wall ms", "best", "cpu ms", "best", "peak MiB", "nulls");
  for (int k = 0; k < 2; ++k) {
    std::printf("%-16s %9.1f %9.1f %9.1f %9.1f %9.1f %9lld\n", names[k], Median(seconds[k]) * 1000,
                Best(seconds[k]) * 1000, Median(cpu[k]) * 1000, Best(cpu[k]) * 1000, peakKiB[k] / 1024.0, nulls[k]);
  }
  std::printf("\ncursor / store and walk: wall time %.2f (best %.2f), cpu time %.2f (best %.2f)\n",
              Median(seconds[1]) / Median(seconds[0]), Best(seconds[1]) / Best(seconds[0]),
              Median(cpu[1]) / Median(cpu[0]), Best(cpu[1]) / Best(cpu[0]));
  return 0;
}
