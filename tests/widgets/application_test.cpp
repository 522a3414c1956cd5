/*
 * Tests the application layer: how error-box text is built, how exceptions escaping event handlers
 * turn into recorded message boxes while an abort shows nothing, how Terminate ends nested modal
 * loops and any later Run, the message pump, suppressed tooltips, the window font, and the
 * replaceable file-dialog service with its filter parsing. Fixture tests set the application title
 * first because the error-box caption is checked against it. TRecordingMessageBoxes collects the
 * boxes so the tests can inspect text, caption, icon and buttons without showing anything.
 */
#include "widgets/application.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QFontDatabase>
#include <QFile>
#include <QFontInfo>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <stdexcept>

#include "platform/db_errors.h"
#include "platform/message_pump.h"
#include "widgets/dialogs.h"
#include "widgets_test_support.h"

namespace {

// Sets the same title before each test so the caption recorded with an error box is a known value.
class ApplicationTest : public testing::Test {
 protected:
  void SetUp() override { TestApplication().SetTitle("Lumeira Sistemas - Cadastro de Filiais"); }
};

// ErrorBoxText adds a full stop only when the last character sorts after "." in character order:
// letters, digits, "/" and "?" get one; "'", "!", ")", ",", "-", a space and "." itself do not,
// and empty text stays empty.
TEST(ErrorReport, FullStopAddedOnlyAfterACharacterThatSortsAfterIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Duplicate entry '1' for key 'PRIMARY'", "Duplicate entry '1' for key 'PRIMARY'"},  // "'" sorts before
      {"Table 'beleza.cadempresa' doesn't exist", "Table 'beleza.cadempresa' doesn't exist."},
      {"Lost connection to MySQL server", "Lost connection to MySQL server."},
      {"Already ends.", "Already ends."},
      {"Ends with a bang!", "Ends with a bang!"},
      {"Ends with a bracket)", "Ends with a bracket)"},
      {"Ends with a comma,", "Ends with a comma,"},
      {"Ends with a hyphen-", "Ends with a hyphen-"},
      {"Ends with a slash/", "Ends with a slash/."},
      {"Ends with a digit 1", "Ends with a digit 1."},
      {"Question?", "Question?."},  // "?" sorts after "."
      {"trailing space ", "trailing space "},
      {"", ""},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(ErrorBoxText(message), shown) << message;
  // Non-ASCII text ending in a letter gets the full stop like any other.
  EXPECT_EQ(ErrorBoxText(QString::fromUtf8("Conexão recusada")), QString::fromUtf8("Conexão recusada."));
}

TEST_F(ApplicationTest, ExceptionsGoToTheStandardReportAndAnAbortGoesNowhere) {
  TRecordingMessageBoxes boxes;
  // EAbort leaves no box, while database errors, standard exceptions and even a thrown int each
  // give one.
  CallEventHandler([] { throw EAbort(); });
  EXPECT_TRUE(boxes.shown.empty());
  CallEventHandler([] { throw EDatabaseError("Can't connect to MySQL server on 'x'"); });
  CallEventHandler([] { throw std::runtime_error("Connection lost\xe9"); });  // Windows-1252 text
  CallEventHandler([] { throw 42; });
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[0].text, "Can't connect to MySQL server on 'x'");
  EXPECT_EQ(boxes.shown[0].caption, "Lumeira Sistemas - Cadastro de Filiais");
  EXPECT_EQ(boxes.shown[0].icon, TMsgIcon::Error);
  EXPECT_EQ(boxes.shown[0].buttons, TMsgButtons::Ok);
  // The byte that is not valid UTF-8 still reaches the box as a character, followed by the added
  // full stop.
  EXPECT_EQ(boxes.shown[1].text, QString::fromUtf8("Connection lost\u00e9."));
  // A thrown int carries no message, yet the box still gets some text.
  EXPECT_FALSE(boxes.shown[2].text.isEmpty());
}

TEST_F(ApplicationTest, AnExceptionLeavingAQtEventStopsAtTheApplication) {
  TRecordingMessageBoxes boxes;
  QPushButton button;
  // A throw from a slot run by Qt's event dispatch is caught by the application and reported, not
  // passed out through mouseClick.
  QObject::connect(&button, &QPushButton::clicked, [] { throw EDatabaseError("Falhou"); });
  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Falhou.");
}

TEST_F(ApplicationTest, TerminateFromInsideAModalDialogEndsEveryLoop) {
  TApplication& app = TestApplication();
  bool modalReturned = false, afterTerminate = false;
  int laterLoop = 1;
  // Terminate is called from inside the dialog's own modal loop; it must end that loop and the
  // main one started by Run below.
  QTimer::singleShot(0, [&] {
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] { app.Terminate(); });
    dialog.exec();
    modalReturned = true;
    // a modal loop entered after Terminate comes back at once
    QDialog another;
    // The timer would accept this dialog after two seconds, but a loop entered after Terminate
    // returns at once, so the result is not Accepted.
    QTimer::singleShot(2000, &another, [&] { another.accept(); });
    laterLoop = another.exec();
    afterTerminate = app.Terminated();
  });
  // A safety net so a broken Terminate fails the test instead of hanging it.
  QTimer guard;
  guard.setSingleShot(true);
  // Exit code 99 would show up as a failure of the Run code check instead of a hang.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  const int code = app.Run();
  guard.stop();
  EXPECT_TRUE(modalReturned);
  EXPECT_TRUE(afterTerminate);
  EXPECT_NE(laterLoop, QDialog::Accepted);
  EXPECT_EQ(code, 0);
  // A program terminated before its loop started does not enter it.
  EXPECT_EQ(app.Run(), 0);
}

// The input side (user input held back) is Qt's ExcludeUserInputEvents; without Qt's private
// window-system interface a test cannot queue raw input, so this checks the hook and the pump.
TEST_F(ApplicationTest, TheEngineHookLetsPendingMessagesThrough) {
  int timerRuns = 0;
  // A zero-delay timer is queued here and runs only when the pump processes pending events.
  QTimer::singleShot(0, [&] { ++timerRuns; });
  ProcessPendingMessages();  // what the engine calls every 16 rows of a filtered count
  EXPECT_EQ(timerRuns, 1);
}

TEST_F(ApplicationTest, HintsAreNeverShown) {
  QWidget window;
  // A tooltip is set and a ToolTip help event is sent directly, yet after a short wait none is
  // visible.
  window.setToolTip("Digite seu nome de login");
  ShowActive(window);
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), window.mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(&window, &help);
  QTest::qWait(50);
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(ApplicationTest, WindowsAskForTahomaAndGetASansFontEitherWay) {
  // The font is asked for by pixel size, not points; the family is checked non-empty everywhere
  // and checked to be Tahoma only where that font exists.
  const QFont font = WindowFont(11, true);
  EXPECT_EQ(font.pixelSize(), 11);
  EXPECT_TRUE(font.bold());
  const QFontInfo info(font);
  EXPECT_FALSE(info.family().isEmpty());
  // With fonts-wine installed (scripts/install-deps) the application object finds its Tahoma.
  if (QFontDatabase::families().contains("Tahoma") || QFile::exists("/usr/share/wine/fonts/tahoma.ttf")) {
    EXPECT_EQ(info.family(), "Tahoma");
  }
}

TEST(FileFilter, ListParsedAndUpperCaseExtensionsMatch) {
  // The text is read as label|patterns pairs with patterns split on ";"; the trailing label
  // without patterns is dropped.
  const QList<TFileFilter> filters = ParseFileFilter("Bitmaps (*.bmp)|*.bmp|Pictures|*.jpg;*.jpeg|broken");
  ASSERT_EQ(filters.size(), 2);
  EXPECT_EQ(filters[0].label, "Bitmaps (*.bmp)");
  EXPECT_EQ(filters[0].patterns, QStringList{"*.bmp"});
  EXPECT_EQ(filters[1].patterns, (QStringList{"*.jpg", "*.jpeg"}));
  // Matching ignores case and is against the whole name, so a longer extension or a name without
  // the dot fails.
  for (const char* name : {"logo.bmp", "LOGO.BMP", "Logo.Bmp", "a b.bmp"}) EXPECT_TRUE(MatchesFileFilter(name, filters[0])) << name;
  for (const char* name : {"logo.bmp.txt", "logo.jpg", "bmp", "logobmp"})
    EXPECT_FALSE(MatchesFileFilter(name, filters[0])) << name;
  EXPECT_TRUE(MatchesFileFilter("FOTO.JPEG", filters[1]));
  EXPECT_TRUE(ParseFileFilter("").isEmpty());
}

TEST_F(ApplicationTest, FileDialogServiceIsReplaceable) {
  struct TPicker : TFileDialogs {
    QString asked;
    bool OpenPicture(TOpenDialogRequest& request) override {
      asked = request.filter;
      request.fileName = "/tmp/LOGO.BMP";
      return true;
    }
  } picker;
  // SetFileDialogs installs the replacement that FileDialogs returns; the request is passed by
  // reference, so the picked name comes back in it.
  SetFileDialogs(&picker);
  TOpenDialogRequest request{"Bitmaps (*.bmp)|*.bmp", "", "", ""};
  EXPECT_TRUE(FileDialogs().OpenPicture(request));
  EXPECT_EQ(request.fileName, "/tmp/LOGO.BMP");
  EXPECT_EQ(picker.asked, "Bitmaps (*.bmp)|*.bmp");
  // Passing nullptr brings back a service other than the replacement.
  SetFileDialogs(nullptr);
  EXPECT_NE(&FileDialogs(), static_cast<TFileDialogs*>(&picker));
}

}  // namespace

namespace {

// The Qt dialog itself: the filter lists upper-case extensions too, the preview shows the
// picture under the cursor, and closing it without a choice answers false.
TEST_F(ApplicationTest, PictureDialogListsUpperCaseExtensionsAndPreviews) {
  QTemporaryDir dir;
  QImage picture(30, 20, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(dir.filePath("LOGO.BMP"), "BMP"));
  ASSERT_TRUE(picture.save(dir.filePath("outra.bmp"), "BMP"));
  QFile text(dir.filePath("notas.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.close();

  QStringList listed;
  bool previewed = false;
  int tries = 0;
  // OpenPicture blocks in the dialog's loop, so a 50 ms poll finds the visible QFileDialog and
  // drives it from inside.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    if (!dialog) return;
    auto* model = dialog->findChild<QFileSystemModel*>();
    const QModelIndex root = model ? model->index(dir.path()) : QModelIndex();
    // The model lists the folder in the background; give it a moment (100 polls at most).
    if (model && model->rowCount(root) < 2 && ++tries < 100) return;
    poll.stop();
    for (int i = 0; model && i < model->rowCount(root); ++i) listed << model->index(i, 0, root).data().toString();
    dialog->selectFile(dir.filePath("LOGO.BMP"));
    // Emitting currentChanged directly makes the dialog update its preview without waiting for
    // user input.
    emit dialog->currentChanged(dir.filePath("LOGO.BMP"));
    // The preview is found as a 160 by 160 label holding a pixmap.
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (label->size() == QSize(160, 160) && !label->pixmap().isNull()) previewed = true;
    // A direct call rejects the dialog inside the poll callback, ending its loop, so OpenPicture
    // returns false and leaves fileName empty.
    QMetaObject::invokeMethod(dialog, "reject", Qt::DirectConnection);  // closed without a choice
  });
  poll.start(50);
  TOpenDialogRequest request{"Bitmaps (*.bmp)|*.bmp", "", dir.path(), ""};
  EXPECT_FALSE(FileDialogs().OpenPicture(request));
  listed.sort();
  // Both bitmaps are listed whatever the case of their extension, and the text file is filtered
  // out.
  EXPECT_EQ(listed, (QStringList{"LOGO.BMP", "outra.bmp"}));
  EXPECT_TRUE(previewed);
  EXPECT_EQ(request.fileName, "");
}

}  // namespace
