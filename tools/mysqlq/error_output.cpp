#include "tools/mysqlq/error_output.h"

#include <cstdio>

int ReportError(TBatchWriter& out, int number, const std::string& message) {
  out.Flush();
  // A failure of the engine's own on the connection carries no number worth showing.
  if (number == 0) std::fprintf(stderr, "ERROR: %s\n", message.c_str());
  else std::fprintf(stderr, "ERROR %d: %s\n", number, message.c_str());
  return 1;
}

int ReportEngineFailure(TBatchWriter& out, TEngineResult code, const TEngineLastError& last) {
  if (code == engNativeError) return ReportError(out, static_cast<int>(last.LastNativeError), last.LastErrorText);
  std::string message = EngineResultText(code);
  if (!last.LastErrorText.empty()) message += " " + last.LastErrorText;
  return ReportError(out, static_cast<int>(code), message);
}
