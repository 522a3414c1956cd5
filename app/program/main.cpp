// The program's entry: application title, the login window first, then the connection
// module, then the event loop.
#include <memory>

#include "app/login_window.h"
#include "app/program_setup.h"
#include "widgets/application.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  InstallProgramServices();
  auto frmLogin = std::make_unique<TfrmLogin>(ProgramConexao());
  frmLogin->show();
  // The login window is on screen while the module looks for its server and connects.
  CreateProgramConexao();
  return application.Run();
}
