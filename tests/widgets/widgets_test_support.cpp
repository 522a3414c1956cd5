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

// Under the address sanitizer's leak check: Qt, GLib and fontconfig keep caches for the life of
// the process and leave them to the system at exit; those are not the toolkit's leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\n"
         "leak:libglib-2.0.so\nleak:libfreetype.so\n";
}
