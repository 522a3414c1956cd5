// The data grid over a table of many rows, offscreen: opening the table with a grid attached
// until its first page is painted, and scrolling it from top to bottom page by page (each page
// painted), against opening the same rows through the dataset alone, in the same run. Every
// measurement runs in a forked process.
//
//   grid_bench [--rows N] [--repeat R] [-h host] [-P port] [-u user] [-p password] [-D database]
//
// Connection defaults come from TEST_MYSQL_HOST/PORT/USER/PASSWORD/DB.
#include <time.h>

#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "mysql/components/mysql_database.h"
#include "mysql/components/mysql_table.h"
#include "platform/data/data_source.h"
#include "widgets/application.h"
#include "widgets/db_grid.h"

namespace {

using TSettings = TRowsBenchSettings;

struct TResult {
  double openMs = 0;       // dataset alone: Open
  double gridOpenMs = 0;   // Open with the grid attached, first page painted
  double scrollMs = 0;     // top to bottom, page by page, each painted
  double moveMs = 0;       // of which the dataset's moves and the grid's bookkeeping
  double openCpuMs = 0, gridOpenCpuMs = 0, scrollCpuMs = 0;  // this process's CPU time
  int pages = 0;
  int lastCode = 0;        // codempresa of the last row the grid showed
  char error[160] = {};
};

double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

std::unique_ptr<TmySQLDatabase> Connect(const TSettings& s) {
  auto db = std::make_unique<TmySQLDatabase>();
  db->SetHost(s.host);
  db->SetPort(static_cast<std::uint32_t>(s.port));
  db->SetUserName(s.user);
  db->SetUserPassword(s.password);
  db->SetDatabaseName(s.database);
  db->Connect();
  return db;
}

void Prepare(const TSettings& s) {
  auto db = Connect(s);
  db->ExecuteSQL("DROP TABLE IF EXISTS grid_bench");
  db->ExecuteSQL(
      "CREATE TABLE grid_bench (codempresa INT AUTO_INCREMENT PRIMARY KEY, apelido VARCHAR(100),"
      " cnpj VARCHAR(20), razaosocial VARCHAR(50), fantasia VARCHAR(50)) DEFAULT CHARSET=latin1");
  // MariaDB's sequence tables make the rows in one statement.
  db->ExecuteSQL("INSERT INTO grid_bench (apelido, cnpj, razaosocial, fantasia) SELECT CONCAT('LOJA ', seq),"
                 " CONCAT(LPAD(seq MOD 100, 2, '0'), '.345.678/0001-', LPAD(seq MOD 97, 2, '0')),"
                 " CONCAT('EMPRESA NUMERO ', seq, ' LTDA'), CONCAT('FANTASIA ', seq) FROM seq_1_to_" +
                 std::to_string(s.rows));
}

TResult RunDataSetAlone(const TSettings& s) {
  TResult r;
  try {
    auto db = Connect(s);
    TmySQLTable table;
    table.SetDatabase(db.get());
    table.SetTableName("grid_bench");
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuNow();
    table.Open();
    r.openMs = Ms(start);
    r.openCpuMs = CpuNow() - cpu;
    r.lastCode = table.FieldByName("codempresa").AsInteger();
    table.Close();
  } catch (const std::exception& e) {
    std::snprintf(r.error, sizeof r.error, "%s", e.what());
  }
  return r;
}

TResult RunGrid(const TSettings& s) {
  TResult r;
  try {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "grid_bench";
    char* argv[] = {name, nullptr};
    TApplication app(argc, argv);
    auto db = Connect(s);
    TmySQLTable table;
    table.SetDatabase(db.get());
    table.SetTableName("grid_bench");
    TDataSource source(&table);
    TDBGrid grid;
    grid.resize(641, 406);  // the branch window's list
    grid.SetColumns({{"codempresa", "Código", 62}, {"apelido", "Apelido", 150}, {"cnpj", "CNPJ"},
                     {"razaosocial", "Razão Social"}, {"fantasia", "Fantasia"}});
    grid.SetDataSource(&source);
    grid.show();
    QCoreApplication::processEvents();

    auto start = std::chrono::steady_clock::now();
    double cpu = CpuNow();
    table.Open();
    grid.viewport()->repaint();
    r.gridOpenMs = Ms(start);
    r.gridOpenCpuMs = CpuNow() - cpu;

    start = std::chrono::steady_clock::now();
    cpu = CpuNow();
    double moveMs = 0;
    while (!table.Eof()) {
      auto t0 = std::chrono::steady_clock::now();
      table.MoveBy(grid.VisibleRowCount());
      moveMs += Ms(t0);
      grid.viewport()->repaint();
      ++r.pages;
    }
    r.scrollMs = Ms(start);
    r.scrollCpuMs = CpuNow() - cpu;
    r.moveMs = moveMs;
    r.lastCode = grid.CellText(grid.CurrentRow(), 0).toInt();
    table.Close();
  } catch (const std::exception& e) {
    std::snprintf(r.error, sizeof r.error, "%s", e.what());
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  TSettings s;
  if (!ReadRowsRepeatOptions(argc, argv, s)) return 2;
  try {
    Prepare(s);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "preparing the table: %s\n", e.what());
    return 1;
  }

  std::vector<double> open, gridOpen, scroll, openCpu, gridOpenCpu, scrollCpu, moves;
  int pages = 0;
  for (int round = 0; round <= s.repeat; ++round) {
    // Alternate which side goes first; round 0 is a warm-up and is dropped.
    TResult alone, grid;
    if (round % 2 == 0) {
      alone = InChild([&] { return RunDataSetAlone(s); });
      grid = InChild([&] { return RunGrid(s); });
    } else {
      grid = InChild([&] { return RunGrid(s); });
      alone = InChild([&] { return RunDataSetAlone(s); });
    }
    for (const TResult* r : {&alone, &grid}) {
      if (r->error[0]) {
        std::fprintf(stderr, "run failed: %s\n", r->error);
        return 1;
      }
    }
    if (grid.lastCode != s.rows) {
      std::fprintf(stderr, "the grid ended on row %d, not %d\n", grid.lastCode, s.rows);
      return 1;
    }
    if (round == 0) continue;
    open.push_back(alone.openMs);
    gridOpen.push_back(grid.gridOpenMs);
    scroll.push_back(grid.scrollMs);
    openCpu.push_back(alone.openCpuMs);
    gridOpenCpu.push_back(grid.gridOpenCpuMs);
    scrollCpu.push_back(grid.scrollCpuMs);
    moves.push_back(grid.moveMs);
    pages = grid.pages;
  }

  std::printf("grid over %d rows (5 columns), offscreen, %d runs each: median and best\n\n", s.rows, s.repeat);
  std::printf("                                   wall ms      best    cpu ms      best\n");
  std::printf("  dataset alone: open             %8.1f  %8.1f  %8.1f  %8.1f\n", Median(open), Best(open),
              Median(openCpu), Best(openCpu));
  std::printf("  grid: open + first page         %8.1f  %8.1f  %8.1f  %8.1f\n", Median(gridOpen), Best(gridOpen),
              Median(gridOpenCpu), Best(gridOpenCpu));
  std::printf("  grid: scroll to the end         %8.1f  %8.1f  %8.1f  %8.1f   (%d pages)\n\n", Median(scroll),
              Best(scroll), Median(scrollCpu), Best(scrollCpu), pages);
  std::printf("    of which moving the dataset   %8.1f  %8.1f\n\n", Median(moves), Best(moves));
  const double openRatio = Median(gridOpen) / Median(open);
  const double scrollRatio = Median(scroll) / Median(open);
  std::printf("  grid open / dataset open: %.2f (target at most 1.5)\n", openRatio);
  std::printf("  scroll to the end / dataset open: %.2f (target below 1)\n", scrollRatio);
  std::printf("  moves alone / dataset open: %.2f\n", Median(moves) / Median(open));
  return openRatio <= 1.5 && scrollRatio < 1 ? 0 : 3;
}
