#include "widgets_test_support.h"

#include <QTest>

#include <cstdlib>

TApplication& TestApplication() {
  static TApplication* app = [] {
    // Set by the program itself, so it runs the same from ctest, a shell or a debugger.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_widgets";
    static char* argv[] = {name, nullptr};
    return new TApplication(argc, argv);
  }();
  return *app;
}

void ShowActive(QWidget& window) {
  TestApplication();
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  (void)QTest::qWaitForWindowActive(&window);
}
