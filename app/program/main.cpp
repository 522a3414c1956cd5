// The program's entry: application title, the login window first, then the connection
// module, then the event loop.
#include <QString>

#include <memory>

#include "app/branch_window.h"
#include "app/conexao.h"
#include "app/error_report.h"
#include "app/login_window.h"
#include "app/program_setup.h"
#include "widgets/application.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  InstallProgramServices();
  auto frmLogin = std::make_unique<TfrmLogin>(ProgramConexao());
  frmLogin->show();
  CreateProgramConexao();
  return application.Run();
}
