// What the window tests share: the program's schema freshly loaded into the private server's
// database, a connection module pointed at it by its properties (no settings files), and a
// file dialog that answers with a prepared path.
#pragma once

#include <QString>

#include <memory>
#include <string>

#include "app/conexao.h"
#include "mysql/components/mysql_database.h"
#include "test_server.h"
#include "widgets/dialogs.h"
#include "widgets_test_support.h"

// Answers the picture dialog with a prepared path, or as cancelled when the path is empty.
class TScriptedFileDialogs : public TFileDialogs {
 public:
  TScriptedFileDialogs() { SetFileDialogs(this); }
  ~TScriptedFileDialogs() override { SetFileDialogs(nullptr); }
  bool OpenPicture(TOpenDialogRequest& request) override {
    ++calls;
    lastFilter = request.filter;
    if (answer.isEmpty()) return false;
    request.fileName = answer;
    return true;
  }
  QString answer;
  QString lastFilter;
  int calls = 0;
};

class TAppWindowTest : public TQtTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The first column of the first row of a statement, "(null)" or "(none)".
  std::string Scalar(const std::string& sql);
  long Count(const std::string& sqlWhere) { return std::stol(Scalar("SELECT COUNT(*) FROM " + sqlWhere)); }

  const testsupport::TestServer* srv_ = nullptr;
  std::unique_ptr<TmySQLDatabase> db_;        // the test's own view of the data
  std::unique_ptr<TConexao> conexao_;         // what the windows use
  std::string scratch_;                       // an empty folder: no settings files anywhere
};
