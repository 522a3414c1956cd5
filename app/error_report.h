// The application's standard error report: a message box captioned with the application
// title, with an error icon and an OK button, for an error that leaves an event handler.
// The windows install how it is shown; this part decides what it says.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The application title; the program's entry sets it as the process's title.
inline constexpr std::string_view kApplicationTitle = "Lumeira Sistemas - Cadastro de Filiais";

struct TErrorReport {
  std::string Caption;  // the application title
  std::string Text;     // Windows-1252 text
};

using TErrorReportFunction = std::function<void(const TErrorReport& report)>;

// Installs how reports are shown (an empty function goes back to standard error) and
// returns the function installed before.
TErrorReportFunction SetErrorReportFunction(TErrorReportFunction show);

// The message with a full stop appended when its last character sorts after ".".
std::string ErrorReportText(std::string_view message);

// Shows the report of an error with this message.
void ShowErrorReport(std::string_view message);

// Runs an event handler. An error that leaves it is reported and goes no further; an
// EAbort ends the handler silently. Answers whether the handler ran to its end.
bool RunEventHandler(const std::function<void()>& handler);
