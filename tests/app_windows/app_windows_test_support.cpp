/*
 * Prepares each window test: it skips without the private server, drops and reloads the program's
 * tables from the schema script through a separate connection, and builds a TConexao aimed at the
 * same server through its properties, with every folder set to one empty scratch folder so no
 * settings file is found. Scalar reads through that separate connection.
 */
#include "app_windows_test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/program_setup.h"
#include "mysql/components/mysql_query.h"

void TAppWindowTest::SetUp() {
  TestApplication();
  InstallProgramServices();
  srv_ = testsupport::FindTestServer();
  if (!srv_) return testsupport::SkipWithoutTestServer();
  db_ = std::make_unique<TmySQLDatabase>();
  db_->SetHost(srv_->host);
  db_->SetPort(static_cast<std::uint32_t>(srv_->port));
  db_->SetUserName(srv_->user);
  db_->SetUserPassword(srv_->password);
  db_->SetDatabaseName(srv_->database);
  db_->Connect();
  db_->ExecuteSQL("DROP TABLE IF EXISTS cadempresa, cadparametos, cadusuario");
  std::ifstream in(SCHEMA_DIR "/beleza.sql");
  std::stringstream text;
  // Lines starting with -- are dropped before the script is split.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("--", 0) != 0) text << line << '\n';
  std::string all = text.str(), statement;
  // Statements are cut at each ';' and run one by one; a piece holding only whitespace, such as
  // what follows the last ';', is skipped.
  for (char c : all) {
    if (c != ';') {
      statement += c;
      continue;
    }
    if (statement.find_first_not_of(" \t\r\n") != std::string::npos) db_->ExecuteSQL(statement);
    statement.clear();
  }

  char folder[] = "/tmp/app_windows_XXXXXX";
  scratch_ = mkdtemp(folder);
  conexao_ = std::make_unique<TConexao>();
  conexao_->ProgramFolder = scratch_;
  conexao_->BackupFolder = scratch_;
  conexao_->WindowsDrive = scratch_;
  TmySQLDatabase& c = conexao_->mySQLDatabase1;
  c.SetHost(srv_->host);
  c.SetPort(static_cast<std::uint32_t>(srv_->port));
  c.SetUserName(srv_->user);
  c.SetUserPassword(srv_->password);
  c.SetDatabaseName(srv_->database);
}

void TAppWindowTest::TearDown() {
  conexao_.reset();
  db_.reset();
  if (!scratch_.empty()) std::system(("rm -rf '" + scratch_ + "'").c_str());
}

std::string TAppWindowTest::Scalar(const std::string& sql) {
  TmySQLQuery q;
  q.SetDatabase(db_.get());
  q.SQL().Add(sql);
  q.Open();
  // No row gives "(none)" and a NULL first field gives "(null)", so neither looks like an empty
  // value.
  std::string value = q.IsEmpty() ? "(none)" : (q.Fields()[0].IsNull() ? "(null)" : q.Fields()[0].AsString());
  q.Close();
  return value;
}
