// Dialog services of the toolkit: message boxes and the picture-opening dialog, behind interfaces
// a test replaces, and the application's standard error report that goes through them.
#pragma once

#include <QString>
#include <QStringList>

#include <exception>

enum class TMsgIcon { None, Error, Exclamation, Question };
enum class TMsgButtons { Ok, YesNo };
enum class TModalResult { None, Ok, Cancel, Yes, No };

class TMessageBoxes {
 public:
  virtual ~TMessageBoxes() = default;
  // Shows the box modally and returns the button pressed (Cancel when it was closed otherwise).
  virtual TModalResult Show(const QString& text, const QString& caption, TMsgIcon icon, TMsgButtons buttons) = 0;
};

// What the program asks of a file-open dialog and what it answers.
struct TOpenDialogRequest {
  QString filter;        // "Label|pattern;pattern|Label|pattern", e.g. "Bitmaps (*.bmp)|*.bmp"
  QString fileName;      // in: proposed name ("" for none); out: the chosen file's full path
  QString initialDir;
  QString title;
};

class TFileDialogs {
 public:
  virtual ~TFileDialogs() = default;
  // A file-open dialog with a preview of the picture under the cursor; false when the user cancelled.
  virtual bool OpenPicture(TOpenDialogRequest& request) = 0;
};

// The services in use: the Qt dialogs unless a test put its own in place.
TMessageBoxes& MessageBoxes();
TFileDialogs& FileDialogs();
// Puts a service in place (not owned; nullptr brings the Qt dialogs back).
void SetMessageBoxes(TMessageBoxes* boxes);
void SetFileDialogs(TFileDialogs* dialogs);

inline TModalResult MessageBox(const QString& text, const QString& caption, TMsgIcon icon = TMsgIcon::None,
                               TMsgButtons buttons = TMsgButtons::Ok) {
  return MessageBoxes().Show(text, caption, icon, buttons);
}

// One filter entry of a "Label|patterns|Label|patterns" list.
struct TFileFilter {
  QString label;
  QStringList patterns;
};
QList<TFileFilter> ParseFileFilter(const QString& filter);
// File-name patterns ("*", "?") compared without regard to letter case: "*.bmp" takes "LOGO.BMP".
bool MatchesFileFilter(const QString& fileName, const TFileFilter& filter);

// The text of the standard error report: the message with a full stop added when its last
// character sorts after "." (so "." "!" "?" and ")" endings stay as they are).
QString ErrorBoxText(const QString& message);
// The standard error report: application title as caption, error icon, OK.
void ShowErrorBox(const QString& message);
// Reports the exception being handled (call inside a catch block): an EAbort silently, anything
// else through the standard error report. Messages are Windows-1252 text.
void ReportCurrentException() noexcept;

// Runs an event handler; whatever it throws ends up in the standard error report, never in Qt.
template <class Handler>
void CallEventHandler(Handler&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    ReportCurrentException();
  }
}
