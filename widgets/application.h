// The application object: title, termination of every event loop, the message pump the engine
// calls during long walks, hints kept off screen, the windows' font, and the last line of defence
// that keeps exceptions out of Qt.
#pragma once

#include <QApplication>
#include <QFont>
#include <QString>

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // The one instance, or nullptr before it is made and after it is gone.
  static TApplication* Instance();

  QString Title() const { return title_; }
  void SetTitle(const QString& title);

  // Ends every running event loop, modal ones included, and the program's own loop; a loop
  // started afterwards returns at once.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Runs the program's event loop until Terminate (or the last window closes).
  int Run();

  // Lets pending window messages through (painting, timers), holding back user input so no
  // click reaches a window whose data are busy.
  static void ProcessMessages();

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QString title_;
  bool terminated_ = false;
};

// The caption of the standard error report: the application's title, or the program's name
// when no application object exists (tests that make a bare QApplication).
QString ApplicationCaption();

// The windows' font: Tahoma at the given pixel height, the default sans font when Tahoma is missing.
QFont WindowFont(int pixelSize = 11, bool bold = false);

// Makes the toolkit's built-in resources (the button icons) reachable; the application object
// does it, a test that builds controls without one calls it.
void InitToolkitResources();
