/*
 * Sets up the program-wide services: the title goes to both the title store and the toolkit, the
 * standard error report is shown through a message box, and dataset errors go through that same
 * report. It also holds the single connection module, which is made on its first request.
 */
#include "app/program_setup.h"

#include <exception>
#include <memory>

#include "app/conexao.h"
#include "app/error_report.h"
#include "mysql/monitor/app_title.h"
#include "platform/data/dataset.h"
#include "widgets/ansi_edge.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

void InstallProgramServices() {
  const QString title = QString::fromUtf8(kApplicationTitle.data(), int(kApplicationTitle.size()));
  SetApplicationTitle(kApplicationTitle);
  if (TApplication* app = TApplication::Instance()) app->SetTitle(title);
  SetErrorReportFunction([](const TErrorReport& report) {
    // The report's text and caption are converted from ANSI text before the message box shows
    // them.
    MessageBox(AnsiToQString(report.Text), AnsiToQString(report.Caption), TMsgIcon::Error, TMsgButtons::Ok);
  });
  TDataSet::ExceptionDisplay = [](const std::exception& error) { ShowErrorReport(error.what()); };
}

TConexao& ProgramConexao() {
  // Lives until the process ends: the windows and datasets that use it go first.
  static TConexao* conexao = new TConexao();
  return *conexao;
}

void CreateProgramConexao() { ProgramConexao().AfterConstruction(); }
