// Costs of the dataset component's services over a table of N rows held in memory: Locate by
// a text column without an index (a filter scan), by the current index (the cursor's key
// lookup) and by another index (a lookup cursor); a Filter expression over all rows against
// the same condition as an SQL WHERE re-query; and a change of SortFieldNames.
//
//   dataset_search_bench [--rows N] [--repeat R]
//
// Connection from TEST_MYSQL_HOST/PORT/USER/PASSWORD/DB. Each figure is the median of R runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "mysql/components/mysql_database.h"
#include "mysql/components/mysql_query.h"
#include "mysql/components/mysql_table.h"

namespace {

using TSettings = TRowsBenchSettings;

double Ms(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(const std::function<void()>& run, int repeat) {
  std::vector<double> v;
  for (int i = 0; i < repeat; ++i) v.push_back(Ms(run));
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Name(int id) { return "name-" + std::to_string((id * 7919) % 1000003) + "-" + std::to_string(id); }

// Walks every visible record, reading one field, so both sides deliver the same values.
long long Walk(TDataSet& ds) {
  long long sum = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) sum += ds.Fields()[0].AsInteger();
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  TSettings s;
  if (!ReadRowsRepeatOptions(argc, argv, s)) return 2;
  s.repeat = std::max(1, s.repeat);  // the medians need a run

  TmySQLDatabase db;
  db.SetHost(s.host);
  db.SetPort(static_cast<std::uint32_t>(s.port));
  db.SetUserName(s.user);
  db.SetUserPassword(s.password);
  db.SetDatabaseName(s.database);
  db.Connect();
  const std::string table = "bench_search";
  db.ExecuteSQL("DROP TABLE IF EXISTS " + table);
  db.ExecuteSQL("CREATE TABLE " + table +
                " (id INT PRIMARY KEY, name VARCHAR(40), code INT, num INT, KEY by_code (code))");
  for (int start = 1; start <= s.rows; start += 1000) {
    std::string sql = "INSERT INTO " + table + " VALUES ";
    for (int id = start; id < start + 1000 && id <= s.rows; ++id) {
      if (id != start) sql += ",";
      sql += "(" + std::to_string(id) + ",'" + Name(id) + "'," + std::to_string(s.rows - id) + "," +
             std::to_string(id % 1000) + ")";
    }
    db.ExecuteSQL(sql);
  }

  TmySQLTable t;
  t.SetDatabase(&db);
  t.SetTableName(table);
  double open = Ms([&] { t.Open(); });
  std::printf("rows %d, repeat %d, open %.1f ms\n", s.rows, s.repeat, open);

  const int target = s.rows - 1;  // near the end: the scans' worst case
  bool ok = true;
  auto check = [&](bool found, const char* what) {
    if (!found || t.FieldByName("id").AsInteger() != target) {
      std::printf("  %s found the wrong record\n", what);
      ok = false;
    }
  };
  const double locateText = Median([&] { check(t.Locate("name", TVariant(Name(target)), {}), "text"); }, s.repeat);
  const double locateTextCi =
      Median([&] { check(t.Locate("name", TVariant(Name(target)), {loCaseInsensitive}), "text ci"); }, s.repeat);
  const double locateKey = Median([&] { check(t.Locate("id", TVariant(target), {}), "key"); }, s.repeat);
  const double locateOther =
      Median([&] { check(t.Locate("code", TVariant(s.rows - target), {}), "other index"); }, s.repeat);

  // One condition keeping a tenth of the rows, as a filter over the held rows and as a WHERE.
  const std::string condition = "num >= 100 and num < 200";
  long long filterSum = 0, whereSum = 0;
  const double filterPass = Median(
      [&] {
        t.SetFiltered(false);
        t.SetFilter(condition);
        t.SetFiltered(true);
        filterSum = Walk(t);
      },
      s.repeat);
  // The Locate's own condition as a filter pass, for the Locate-against-pass target.
  t.SetFiltered(false);
  t.SetFilter("name = '" + Name(target) + "'");
  t.SetFiltered(true);
  const double filterPassText = Median([&] { t.RecordCount(); }, s.repeat);
  t.SetFiltered(false);
  t.SetFilter(condition);
  t.SetFiltered(true);
  int counted = 0;
  const double filterCount = Median([&] { counted = t.RecordCount(); }, s.repeat);
  t.SetFiltered(false);
  TmySQLQuery q;
  q.SetDatabase(&db);
  q.SQL().SetText("SELECT * FROM " + table + " WHERE " + condition);
  const double whereRequery = Median(
      [&] {
        q.Close();
        q.Open();
        whereSum = Walk(q);
      },
      s.repeat);
  q.Close();
  if (filterSum != whereSum) {
    std::printf("  the filter and the WHERE disagree: %lld against %lld\n", filterSum, whereSum);
    ok = false;
  }

  const double sortChange = Median(
      [&] {
        t.SetSortFieldNames("");
        t.SetSortFieldNames("name DESC, id");
      },
      s.repeat);

  std::printf("Locate, text column without index (filter scan)   %9.2f ms\n", locateText);
  std::printf("Locate, same, case-insensitive                    %9.2f ms\n", locateTextCi);
  std::printf("Locate, current index (cursor key lookup)         %9.2f ms\n", locateKey);
  std::printf("Locate, other index (lookup cursor)               %9.2f ms\n", locateOther);
  std::printf("Filter over the held rows, walked                 %9.2f ms\n", filterPass);
  std::printf("Same filter, rows counted by the engine (%6d)    %9.2f ms\n", counted, filterCount);
  std::printf("Same condition as WHERE, re-queried and walked    %9.2f ms\n", whereRequery);
  std::printf("Filter by the text Locate's condition, counted     %9.2f ms\n", filterPassText);
  std::printf("SortFieldNames cleared and set to name DESC, id   %9.2f ms\n", sortChange);
  std::printf("targets: filter <= WHERE / 2: %s; filter-scan Locate <= filter pass: %s (same condition: %s)\n",
              filterPass <= whereRequery / 2 ? "met" : "NOT met", locateText <= filterPass ? "met" : "NOT met",
              locateText <= filterPassText ? "met" : "NOT met");
  t.Close();
  db.ExecuteSQL("DROP TABLE IF EXISTS " + table);
  return ok ? 0 : 1;
}
