// Opens the benchmark table through a TmySQLTable and walks it from First to Eof reading
// every field as text, against the engine cursor walk of cursor_walk_bench (the same rows,
// read into one record buffer) in the same run. Every measurement runs in a forked process.
//
//   table_walk_bench [--rows N] [--repeat R] [-h host] [-P port] [-u user] [-p password] [-D database]
//
// Connection defaults come from TEST_MYSQL_HOST/PORT/USER/PASSWORD/DB.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "mysql/components/mysql_database.h"
#include "mysql/components/mysql_table.h"
#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/record_layout.h"
#include "platform/string_list.h"
#include "store_bench.h"

namespace {


// Open the table component, then First to Eof with every field's Text.
TBenchMeasurement RunTable(const TBenchSettings& s) {
  TBenchMeasurement m;
  TmySQLDatabase db;
  try {
    db.SetHost(s.host);
    db.SetPort(static_cast<std::uint32_t>(s.port));
    db.SetUserName(s.user);
    db.SetUserPassword(s.password);
    db.SetDatabaseName(s.database);
    db.ConnectOptions = 0;  // a plain connection, as the cursor walk has
    db.Connect();
  } catch (const std::exception& e) {
    std::snprintf(m.error, sizeof m.error, "connect: %s", e.what());
    return m;
  }
  Measure(m, [&] {
    try {
      TmySQLTable table;
      table.SetDatabase(&db);
      table.SetTableName("res_bench");
      table.Open();
      const int fields = table.FieldCount();
      for (table.First(); !table.Eof(); table.Next()) {
        ++m.rows;
        for (int k = 0; k < fields; ++k) {
          TField& f = table.Fields()[k];
          const std::string text = f.Text();
          m.bytes += static_cast<long long>(text.size());
          if (text.empty() && f.IsNull()) ++m.nulls;
        }
      }
      table.Close();
      return true;
    } catch (const std::exception& e) {
      std::snprintf(m.error, sizeof m.error, "table: %s", e.what());
      return false;
    }
  });
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  TBenchSettings s;
  if (!ReadStoreBenchOptions(argc, argv, s)) return 2;
  if (!PrepareBenchTable(s)) return 1;

  const char* names[] = {"cursor walk", "table walk"};
  TBenchPair p;
  if (!MeasurePair(s, names, [&](int k) { return k == 0 ? RunCursorWalk(s) : RunTable(s); }, p)) return 1;

  std::printf("walk %ld rows (10 columns, some NULL), plain connection, %d runs each: median and best\n\n", s.rows,
              s.repeat);
  PrintPairTable(p, names, 12);
  std::printf("\ntable / cursor: wall time %.2f (best %.2f), cpu time %.2f (best %.2f), peak memory %.2f\n",
              Median(p.seconds[1]) / Median(p.seconds[0]), Best(p.seconds[1]) / Best(p.seconds[0]),
              Median(p.cpu[1]) / Median(p.cpu[0]), Best(p.cpu[1]) / Best(p.cpu[0]),
              static_cast<double>(p.peakKiB[1]) / static_cast<double>(std::max(p.peakKiB[0], 1L)));
  return 0;
}
