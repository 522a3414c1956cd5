#include "app/error_report.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "mysql/engine/engine_errors.h"
#include "mysql/monitor/app_title.h"
#include "platform/db_errors.h"

namespace {

// The installed way of showing a report. The windows install it at start-up, before any
// handler runs; everything that reports runs on the user-interface thread, and the
// function lives until the process ends.
TErrorReportFunction& InstalledReportFunction() {
  static TErrorReportFunction show;
  return show;
}

}  // namespace

TErrorReportFunction SetErrorReportFunction(TErrorReportFunction show) {
  return std::exchange(InstalledReportFunction(), std::move(show));
}

std::string ErrorReportText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

void ShowErrorReport(std::string_view message) {
  TErrorReport report{ApplicationTitle(), ErrorReportText(message)};
  if (const TErrorReportFunction& show = InstalledReportFunction()) {
    show(report);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", report.Caption.c_str(), report.Text.c_str());
}

bool RunEventHandler(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const EmySQLException& e) {
    // The engine's own failure is an EAbort too, but it means a real error.
    const std::string message = e.what();
    ShowErrorReport(message.empty() ? EngineResultText(e.ErrorCode) : message);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ShowErrorReport(e.what());
  } catch (...) {
    ShowErrorReport("Unknown error");
  }
  return false;
}
