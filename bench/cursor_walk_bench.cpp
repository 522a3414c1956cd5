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
  TBenchPair p;
  if (!MeasurePair(s, names, [&](int k) { return k == 0 ? RunWireClient(s, false) : RunCursorWalk(s); }, p)) return 1;

  std::printf("read %ld rows (10 columns, some NULL), plain connection, %d runs each: median and best\n\n", s.rows,
              s.repeat);
  PrintPairTable(p, names, 16);
  std::printf("\ncursor / store and walk: wall time %.2f (best %.2f), cpu time %.2f (best %.2f)\n",
              Median(p.seconds[1]) / Median(p.seconds[0]), Best(p.seconds[1]) / Best(p.seconds[0]),
              Median(p.cpu[1]) / Median(p.cpu[0]), Best(p.cpu[1]) / Best(p.cpu[0]));
  return 0;
}
