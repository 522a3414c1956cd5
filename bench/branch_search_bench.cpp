// The branch window's search: from a keystroke in the search box to the grid showing the new
// first page (the list statement rebuilt and reopened, the page painted), against opening the
// same statement in a query without a grid, in the same run and the same process, alternating.
//
//   branch_search_bench [--rows N] [--repeat R] [-h host] [-P port] [-u user] [-p password] [-D database]
//
// Connection defaults come from TEST_MYSQL_HOST/PORT/USER/PASSWORD/DB. The program's tables
// (cadempresa, cadparametos, cadusuario) of that database are dropped and made again.
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/branch_statements.h"
#include "app/branch_window.h"
#include "app/conexao.h"
#include "app/program_setup.h"
#include "bench_support.h"
#include "mysql/components/mysql_query.h"
#include "widgets/application.h"

namespace {

using TSettings = TRowsBenchSettings;

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

void Point(TmySQLDatabase& db, const TSettings& s) {
  db.SetHost(s.host);
  db.SetPort(static_cast<std::uint32_t>(s.port));
  db.SetUserName(s.user);
  db.SetUserPassword(s.password);
  db.SetDatabaseName(s.database);
}

void Prepare(TmySQLDatabase& db, const TSettings& s) {
  db.ExecuteSQL("DROP TABLE IF EXISTS cadempresa, cadparametos, cadusuario");
  std::ifstream in(SCHEMA_DIR "/beleza.sql");
  std::stringstream text;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("--", 0) != 0) text << line << '\n';
  std::string statement;
  for (char c : text.str()) {
    if (c != ';') {
      statement += c;
      continue;
    }
    if (statement.find_first_not_of(" \t\r\n") != std::string::npos) db.ExecuteSQL(statement);
    statement.clear();
  }
  db.ExecuteSQL(
      "INSERT INTO cadempresa (apelido, cnpj, razaosocial, fantasia, cidade, uf) SELECT CONCAT('LOJA ', seq),"
      " CONCAT(LPAD(seq MOD 100, 2, '0'), '.345.678/0001-', LPAD(seq MOD 97, 2, '0')),"
      " CONCAT('EMPRESA NUMERO ', seq, ' LTDA'), CONCAT('FANTASIA ', seq), 'FORTALEZA', 'CE' FROM seq_1_to_" +
      std::to_string(s.rows));
}

struct TCase {
  const char* from;   // the search text before the keystroke
  const char* typed;  // the key
};

}  // namespace

int main(int argc, char** argv) {
  TSettings s;
  s.rows = 50000;
  if (!ReadRowsRepeatOptions(argc, argv, s)) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  char name[] = "branch_search_bench";
  char* qtArgv[] = {name, nullptr};
  TApplication app(qtArgc, qtArgv);
  InstallProgramServices();

  try {
    TConexao conexao;
    conexao.ProgramFolder = conexao.BackupFolder = conexao.WindowsDrive = "/nonexistent-cadastro-bench";
    Point(conexao.mySQLDatabase1, s);
    Prepare(conexao.mySQLDatabase1, s);

    TmySQLDatabase bareDb;
    Point(bareDb, s);
    bareDb.Connect();

    TfrmPrincipal window(conexao);
    window.Terminate = [] {};
    window.show();
    window.pgcPaginas->SetActivePageIndex(1);
    QApplication::processEvents();
    TEdit* box = window.edtPesquisa;
    box->setFocus();

    // From the empty box (every branch listed) the first keys narrow little; later ones a lot.
    const TCase cases[] = {{"", "L"}, {"LOJA", " "}, {"LOJA 4", "2"}, {"LOJA 421", "7"}};
    std::printf("%d branches, %d repeats, median ms (min)\n", s.rows, s.repeat);
    std::printf("%-12s %8s %18s %18s %7s\n", "keystroke", "rows", "window+grid", "bare query", "ratio");
    for (const TCase& c : cases) {
      std::vector<double> windowMs, bareMs;
      int rows = 0;
      for (int r = 0; r < s.repeat; ++r) {
        box->SetText(QString::fromLatin1(c.from));
        QApplication::processEvents();
        // The keystroke, until the grid's first page is painted.
        auto start = std::chrono::steady_clock::now();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        window.DBGrid1->viewport()->repaint();
        windowMs.push_back(Ms(start));
        rows = window.qryLista.RecordCount();

        // The same statement, opened bare.
        const std::string search = std::string(c.from) + c.typed;
        TmySQLQuery bare;
        bare.SetDatabase(&bareDb);
        start = std::chrono::steady_clock::now();
        bare.SQL().Add(ListStatement(2, search));
        bare.Open();
        bareMs.push_back(Ms(start));
        bare.Close();
      }
      const double w = Median(windowMs), b = Median(bareMs);
      std::printf("%-12s %8d %10.2f (%5.2f) %10.2f (%5.2f) %6.2fx\n",
                  (std::string("'") + c.from + "'+'" + c.typed + "'").c_str(), rows, w,
                  *std::min_element(windowMs.begin(), windowMs.end()), b,
                  *std::min_element(bareMs.begin(), bareMs.end()), b > 0 ? w / b : 0.0);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "branch_search_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
