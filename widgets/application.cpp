#include "widgets/application.h"

#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>

#include "platform/message_pump.h"
#include "widgets/dialogs.h"

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitIconsResource() { Q_INIT_RESOURCE(icons); }

void InitToolkitResources() {
  static const bool done = (InitIconsResource(), true);
  (void)done;
}

namespace {
// Process-wide: the one application object, set by its constructor and cleared by its destructor,
// both on the user-interface thread, the only thread that reads it.
TApplication* gInstance = nullptr;
}  // namespace

namespace {

// Debian's fonts-wine puts its Tahoma (metrically compatible with the one the windows were laid
// out in) beside Wine, out of fontconfig's sight; the program takes it from there.
void RegisterTahoma() {
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)) return;
  for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
    if (QFile::exists(QString::fromLatin1(file))) QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  gInstance = this;
  InitToolkitResources();
  RegisterTahoma();
  SetProcessMessagesHook(&TApplication::ProcessMessages);
  setFont(WindowFont());
}

TApplication::~TApplication() {
  SetProcessMessagesHook(nullptr);
  gInstance = nullptr;
}

TApplication* TApplication::Instance() { return gInstance; }

// Kept apart from Qt's display name, which some platforms append to every window caption.
void TApplication::SetTitle(const QString& title) { title_ = title; }

void TApplication::Terminate() {
  terminated_ = true;
  // exit() ends every loop running on this thread, nested modal ones too, and marks the thread
  // so that a loop entered afterwards returns at once.
  QCoreApplication::exit(0);
}

int TApplication::Run() {
  // exec() would clear the mark Terminate left, so a program terminated before its loop started
  // must not enter it.
  if (terminated_) return 0;
  return exec();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // Hints are kept but never shown.
  if (event->type() == QEvent::ToolTip || event->type() == QEvent::WhatsThis) return true;
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportCurrentException();
    return false;
  }
}

QString ApplicationCaption() {
  if (gInstance && !gInstance->Title().isEmpty()) return gInstance->Title();
  return QCoreApplication::applicationName();
}

QFont WindowFont(int pixelSize, bool bold) {
  QFont font;
  const bool hasTahoma = QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive);
  const QString fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  font.setFamilies(hasTahoma ? QStringList{QStringLiteral("Tahoma"), fallback} : QStringList{fallback});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}
