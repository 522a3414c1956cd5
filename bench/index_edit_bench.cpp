// Costs of the cursor's index work and edits on a table of N rows: opening ordered by the
// primary key, switching to a secondary index and setting a key range (each re-runs the
// SELECT), key lookups among the held rows, the local sort of the held rows (against the
// exchange sort it replaces, on fewer rows) by a text column and by two columns, and one
// INSERT, UPDATE and DELETE each with its re-query and the search for the changed row.
//
//   index_edit_bench [--rows N] [--repeat R] [--lookups L] [--exchange-rows E]
//
// Connection from TEST_MYSQL_HOST/PORT/USER/PASSWORD/DB.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/record_layout.h"
#include "platform/string_list.h"

namespace {

// Builds the connection parameters from the TEST_MYSQL_* environment variables, falling back to a
// local server, user root and database test, and connects before returning; a failed connect
// throws into main's handlers.
std::unique_ptr<TNativeConnect> Connect() {
  TStringList params;
  params.Add("Host=" + Env("TEST_MYSQL_HOST", "127.0.0.1"));
  params.Add("Port=" + Env("TEST_MYSQL_PORT", "3306"));
  params.Add("UID=" + Env("TEST_MYSQL_USER", "root"));
  params.Add("PWD=" + Env("TEST_MYSQL_PASSWORD", ""));
  params.Add("DatabaseName=" + Env("TEST_MYSQL_DB", "test"));
  auto connection = std::make_unique<TNativeConnect>(0);
  connection->LoadParams(params);
  connection->Connect();
  return connection;
}

// Wall-clock milliseconds of one call of run, on the steady clock.
double Ms(std::function<void()> run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Holds one figure per kept round; Median sorts a copy, so the samples keep their order, and with
// an even count it takes the upper middle: sorted {1, 2, 3, 4} gives v[2] = 3; no samples give 0.
struct TStat {
  std::vector<double> samples;
  double Median() const {
    std::vector<double> v = samples;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
  double Best() const { return samples.empty() ? 0 : *std::min_element(samples.begin(), samples.end()); }
};

// The pairwise exchange sort over every later row, on name DESC then id, as a yardstick.
void ExchangeSort(TMysqlResult& result) {
  auto rows = result.RowList();
  // True when a must come after b: a smaller name goes later, and on equal names the larger id
  // goes later; column 0 is id and column 1 is name, as the yardstick's SELECT lists them.
  const auto greater = [](const TMysqlRow& a, const TMysqlRow& b) {
    const std::string_view an(a.ValueAt(1), a.LengthAt(1)), bn(b.ValueAt(1), b.LengthAt(1));
    if (an != bn) return an < bn;  // descending
    return std::atoll(a.ValueAt(0)) > std::atoll(b.ValueAt(0));
  };
  // Compares every pair once, n(n-1)/2 times: 4000 rows make 7,998,000 comparisons. After each
  // pass of the inner loop, position i holds the first row of i..end in that order.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      if (greater(rows[i], rows[j])) rows[i].ExchangeValues(rows[j]);
    }
  }
}

// Copies one column of every row, in row order, using each value's length; the sort check compares
// the id columns this gives.
std::vector<std::string> ColumnOf(const TMysqlResult& result, int column) {
  std::vector<std::string> values;
  for (const TMysqlRow& row : result.RowList()) values.emplace_back(row.ValueAt(column), row.LengthAt(column));
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 100000, repeat = 7, lookups = 1000, exchangeRows = 4000;
  // Options come in name/value pairs; a last option without a value is skipped by the loop
  // condition.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (arg == "--rows") rows = value;
    else if (arg == "--repeat") repeat = value;
    else if (arg == "--lookups") lookups = value;
    else if (arg == "--exchange-rows") exchangeRows = value;
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  try {
    auto connection = Connect();
    std::int64_t affected = 0;
    connection->ExecuteDirect("DROP TABLE IF EXISTS idx_bench", affected);
    // code is filled with rows - id, so it runs from rows - 1 down to 0 as id rises, and its
    // unique key by_code serves the index switch and the key range.
    connection->ExecuteDirect("CREATE TABLE idx_bench (id INT PRIMARY KEY, name VARCHAR(30) NOT NULL,"
                              " amount DECIMAL(10,2), code INT NOT NULL, UNIQUE KEY by_code (code))",
                              affected);
    // A fixed seed gives the same names and amounts on every run; names draw from only 5000
    // values, so many rows share a name and the id tie-break of the sorts matters.
    std::mt19937 random(7);
    // One INSERT per 1000 rows: 2500 rows make three statements, for ids 1-1000, 1001-2000 and
    // 2001-2500.
    for (int start = 1; start <= rows; start += 1000) {
      std::string sql = "INSERT INTO idx_bench VALUES ";
      for (int id = start; id < start + 1000 && id <= rows; ++id) {
        if (id != start) sql += ",";
        sql += "(" + std::to_string(id) + ",'name " + std::to_string(random() % 5000) + "'," +
               std::to_string(random() % 100000) + ".25," + std::to_string(rows - id) + ")";
      }
      connection->ExecuteDirect(sql, affected);
    }

    TStat open, switchIndex, range, lookup, sortText, sort, exchange, insert, update, erase;
    // repeat + 1 rounds, each with a fresh cursor; round 0 is measured but not kept.
    for (int round = 0; round <= repeat; ++round) {
      const bool keep = round > 0;  // the first round warms up
      TNativeDataSet* cursor = nullptr;
      const double openMs = Ms([&] { cursor = connection->CreateTableCursor("idx_bench", "", 0, -1); });
      const double switchMs = Ms([&] { cursor->SwitchToIndex("by_code", 0); });
      std::vector<std::uint8_t> record(static_cast<std::size_t>(cursor->RecordBufferSize()));
      // The key buffers are sized after the switch, so they take by_code's key length.
      std::vector<std::uint8_t> low(cursor->CurrentIndex.KeyLen), high(cursor->CurrentIndex.KeyLen);
      // Builds the key of a code by writing it into field 4 (code) of a fresh record and
      // extracting the current index's key from that record.
      const auto keyOf = [&](std::int32_t code, std::vector<std::uint8_t>& key) {
        cursor->InitRecord(record.data());
        cursor->PutField(4, record.data(), &code);
        cursor->ExtractKey(record.data(), key.data());
        cursor->CurrentRecord = nullptr;
      };
      // With 100000 rows the range covers codes 25000 to 35000, a tenth of the rows.
      keyOf(rows / 4, low);
      keyOf(rows / 4 + rows / 10, high);
      const double rangeMs = Ms([&] {
        cursor->SetRange(true, 1, true, low.data(), 1, true, high.data());
        cursor->ResetRange();
      });
      // Back on the primary index, so the lookups below search by id.
      cursor->SwitchToIndex("", 1);
      // Lookups of ids spread over the rows: each scans from the first row.
      const double lookupMs = Ms([&] {
        for (int k = 0; k < lookups; ++k) {
          // The 64-bit product keeps k * 7919 from overflowing; with 100000 rows, k = 13 gives
          // 102947 % 100000 + 1 = id 2948.
          const std::int32_t id = 1 + static_cast<std::int32_t>((static_cast<std::int64_t>(k) * 7919) % rows);
          cursor->InitRecord(record.data());
          cursor->CurrentRecord = nullptr;
          cursor->PutField(1, record.data(), &id);
          cursor->SetToKey(false, 1, true, record.data());
        }
      });
      // Both sorts start from the rows in key order.
      const double sortTextMs = Ms([&] { cursor->SetSortFieldNames("name"); });
      cursor->SetSortFieldNames("");
      cursor->Requery();
      const double sortMs = Ms([&] { cursor->SetSortFieldNames("name DESC, id"); });
      cursor->SetSortFieldNames("");

      // Edits, each with its re-query of every row and the search for the changed row.
      auto fresh = std::vector<std::uint8_t>(record.size());
      // The new row's id is one past every existing id and its code is -1, below every existing
      // code, so neither the primary key nor by_code rejects it.
      cursor->InitRecord(fresh.data());
      cursor->CurrentRecord = nullptr;
      const std::int32_t newId = rows + 1, newCode = -1;
      cursor->PutField(1, fresh.data(), &newId);
      cursor->PutField(2, fresh.data(), "new row");
      cursor->PutField(4, fresh.data(), &newCode);
      const double insertMs = Ms([&] { cursor->InsertRecord(0, fresh.data()); });
      std::vector<std::uint8_t> before(record.size()), after;
      // before serves as the current record while the cursor moves to the record after the current
      // one; after is then a copy of it with only the name changed.
      cursor->CurrentRecord = before.data();
      cursor->SetToRecordNumber(cursor->Result->RecNo() + 1);
      cursor->CurrentRecord = nullptr;
      after = before;
      cursor->PutField(2, after.data(), "changed row");
      const double updateMs = Ms([&] { cursor->ModifyRecord(before.data(), after.data()); });
      // Deletes the row as updated, so the table is back to its starting rows for the next round.
      const double deleteMs = Ms([&] { cursor->DeleteRecord(after.data()); });

      // The cursor from CreateTableCursor is a raw pointer that main owns and deletes here, once
      // per round.
      delete cursor;
      if (keep) {
        open.samples.push_back(openMs);
        switchIndex.samples.push_back(switchMs);
        range.samples.push_back(rangeMs);
        // Stored as microseconds per lookup: 50 ms over 1000 lookups gives 50 us.
        lookup.samples.push_back(lookupMs * 1000.0 / lookups);
        sortText.samples.push_back(sortTextMs);
        sort.samples.push_back(sortMs);
        insert.samples.push_back(insertMs);
        update.samples.push_back(updateMs);
        erase.samples.push_back(deleteMs);
      }
    }

    // The yardstick sort, on fewer rows since it grows with their square.
    for (int round = 0; round < std::max(1, repeat / 3); ++round) {
      const auto opened = [&] {
        auto small = connection->CreateStatementCursor();
        small->SetStatementText("select id, name from idx_bench where id <= " + std::to_string(exchangeRows));
        small->Open();
        return small;
      };
      // Two cursors over the same rows, so each sort starts from the order the SELECT delivered.
      auto forExchange = opened(), forStable = opened();
      exchange.samples.push_back(Ms([&] { ExchangeSort(*forExchange->Result); }));
      const double stable = Ms([&] { forStable->SetSortFieldNames("name DESC, id"); });
      // Both orders must give the same id column, so the exchange sort checks the stable sort's
      // result.
      if (ColumnOf(*forExchange->Result, 0) != ColumnOf(*forStable->Result, 0)) {
        std::fprintf(stderr, "the two sorts disagree\n");
        return 1;
      }
      std::printf("  exchange sort of %d rows: %.1f ms; stable sort of the same rows: %.2f ms\n", exchangeRows,
                  exchange.samples.back(), stable);
    }
    connection->ExecuteDirect("DROP TABLE idx_bench", affected);

    std::printf("\n%d rows, %d key lookups a round, %d rounds after a warm-up: median and best\n\n", rows, lookups,
                repeat);
    std::printf("                                        median ms     best ms\n");
    // One line per measurement: its label, the median and the best of the kept rounds.
    const auto line = [](const char* what, const TStat& s) {
      std::printf("  %-36s %10.2f  %10.2f\n", what, s.Median(), s.Best());
    };
    line("open, ordered by the primary key", open);
    line("switch to a secondary index", switchIndex);
    line("set and reset a 10% key range", range);
    std::printf("  %-36s %10.2f  %10.2f   (us per lookup)\n", "key lookup among held rows", lookup.Median(),
                lookup.Best());
    line("local sort by name", sortText);
    line("local sort by name DESC, id", sort);
    line("insert one row (re-query, relocate)", insert);
    line("update one row (re-query, relocate)", update);
    line("delete one row (re-query)", erase);
  } catch (const EmySQLException& e) {
    std::fprintf(stderr, "engine error %u: %s\n", e.ErrorCode, e.ErrorText.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  return 0;
}
