// Stores and walks N rows of mixed column types through TMysqlClient and
// through the stock C connector, plain and compressed, and prints the times,
// their ratio and each side's peak memory. Every measurement runs in a forked
// process of its own, so peaks do not mix.
//
//   client_store_bench [--rows N] [--repeat R] [-h host] [-P port] [-u user] [-p password] [-D database]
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

namespace {


struct TSummary {
  std::vector<double> seconds, cpu;
  long peakKiB = 0;  // the largest seen
  TBenchMeasurement last;
};

}  // namespace

int main(int argc, char** argv) {
  TBenchSettings s;
  if (!ReadStoreBenchOptions(argc, argv, s)) return 2;
  if (!PrepareBenchTable(s)) return 1;

  struct TConfig {
    const char* name;
    bool ours, compress;
  };
  const TConfig configs[] = {
      {"TMysqlClient plain", true, false},
      {"C connector plain", false, false},
      {"TMysqlClient compressed", true, true},
      {"C connector compressed", false, true},
  };
  TSummary summaries[4];
  // A first round warms the server's caches; its figures are dropped.
  for (int round = -1; round < s.repeat; ++round) {
    // Every other round the C connector goes first, so neither side always
    // follows the other's run.
    for (int step = 0; step < 4; ++step) {
      const int k = round % 2 == 0 ? step : step ^ 1;
      const TConfig& c = configs[k];
      TBenchMeasurement m =
          InChild([&] { return c.ours ? RunWireClient(s, c.compress) : RunConnector(s, c.compress); });
      if (!m.ok) {
        std::fprintf(stderr, "%s: %s\n", c.name, m.error[0] ? m.error : "the measuring process failed");
        return 1;
      }
      if (round < 0) continue;
      summaries[k].seconds.push_back(m.seconds);
      summaries[k].cpu.push_back(m.cpuSeconds);
      summaries[k].peakKiB = std::max(summaries[k].peakKiB, m.peakKiB);
      summaries[k].last = m;
    }
  }

  std::printf("store and walk %ld rows (10 columns, some NULL), %d runs each: median and best\n\n", s.rows, s.repeat);
  std::printf("%-24s %9s %9s %9s %9s %9s %12s %8s\n", "", "wall ms", "best", "cpu ms", "best", "peak MiB", "bytes",
              "nulls");
  for (int k = 0; k < 4; ++k) {
    const TSummary& x = summaries[k];
    std::printf("%-24s %9.1f %9.1f %9.1f %9.1f %9.1f %12lld %8lld\n", configs[k].name, Median(x.seconds) * 1000,
                Best(x.seconds) * 1000, Median(x.cpu) * 1000, Best(x.cpu) * 1000, x.peakKiB / 1024.0, x.last.bytes,
                x.last.nulls);
  }
  std::printf("\n");
  for (int k = 0; k < 4; k += 2) {
    const TSummary &ours = summaries[k], &theirs = summaries[k + 1];
    std::printf("%-11s ours / C connector: wall time %.2f (best %.2f), cpu time %.2f (best %.2f), peak memory %.2f\n",
                configs[k].compress ? "compressed" : "plain", Median(ours.seconds) / Median(theirs.seconds),
                Best(ours.seconds) / Best(theirs.seconds), Median(ours.cpu) / Median(theirs.cpu),
                Best(ours.cpu) / Best(theirs.cpu),
                theirs.peakKiB ? static_cast<double>(ours.peakKiB) / static_cast<double>(theirs.peakKiB) : 0.0);
  }
  for (int k = 1; k < 4; ++k) {
    const TBenchMeasurement &a = summaries[0].last, &b = summaries[k].last;
    if (a.rows != b.rows || a.bytes != b.bytes || a.nulls != b.nulls) {
      std::printf("MISMATCH: %s did not deliver the same values\n", configs[k].name);
      return 1;
    }
  }
  return 0;
}
