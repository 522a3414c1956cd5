/*
 * Tests the TEdit box: case conversion and the Windows-1252 filter for both typed and pasted text,
 * the maximum length, and input masks with their shown and stored forms. It also covers the
 * CanModify check before editing keys, the handlers and the exceptions they throw, exits on focus
 * moves inside the window, and the mapping from Qt keys to virtual keys. The helpers send each
 * character as its own raw key event and paste through the system clipboard, so the box handles
 * input as a user would produce it. Masked cases compare EditText, which shows blanks, with Text,
 * which has spaces in their place.
 */
#include "widgets/edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

#include "platform/db_errors.h"
#include "widgets_test_support.h"

namespace {

// Types each character as its own key press (QTest's key clicks cannot carry characters beyond Latin-1).
// "\b" is Backspace, "\x7f" Delete, "\x16" Ctrl+V.
void Keys(QWidget* w, const QString& keys) {
  for (QChar c : keys) {
    if (c == QChar('\b')) {
      QTest::keyClick(w, Qt::Key_Backspace);
    } else if (c == QChar(0x7F)) {
      QTest::keyClick(w, Qt::Key_Delete);
    } else if (c == QChar(0x16)) {
      QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    } else {
      // Only ASCII letters and digits get a key code: their upper-case code point, which equals
      // Qt's key code for A-Z and 0-9. Every other character goes as Key_unknown, so the box has
      // to take it from the event's text.
      const int key = c.unicode() < 0x80 && c.isLetterOrNumber() ? c.toUpper().unicode() : int(Qt::Key_unknown);
      // Press and release are sent directly rather than posted, so the box has handled each
      // character before the next one arrives.
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &release);
    }
  }
}

// Using the real clipboard and Ctrl+V makes the box's own paste path handle the text, rather than
// a setter.
void Paste(QWidget* w, const QString& text) {
  QApplication::clipboard()->setText(text);
  QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

class EditTest : public testing::Test {
 protected:
  // The application must exist before any TEdit is constructed.
  void SetUp() override { TestApplication(); }
};

TEST_F(EditTest, PlainBoxConvertsCaseAndRefusesWhatWindows1252Lacks) {
  struct Case {
    TEditCharCase charCase;
    QString typed, shown;
  };
  // Ÿ and Œ exist in Windows-1252, so ÿ and œ are upper-cased and kept, while digits and the dash
  // pass through unchanged.
  const Case cases[] = {
      {TEditCharCase::UpperCase, "admin", "ADMIN"},
      {TEditCharCase::UpperCase, QString::fromUtf8("são joão ÿ œ 1-2"), QString::fromUtf8("SÃO JOÃO Ÿ Œ 1-2")},
      {TEditCharCase::LowerCase, QString::fromUtf8("SENHA ÇÃ 4682019"), QString::fromUtf8("senha çã 4682019")},
      {TEditCharCase::Normal, "aBc", "aBc"},
      // the euro sign is in Windows-1252; an arrow, a Polish l and a Chinese character are not
      {TEditCharCase::UpperCase, QString::fromUtf8("a€→łb中"), QString::fromUtf8("A€B")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Each case gets a fresh box, so no text carries over between cases.
    TEdit edit;
    edit.SetCharCase(c.charCase);
    Keys(&edit, c.typed);
    EXPECT_EQ(edit.Text(), c.shown);
  }
}

TEST_F(EditTest, PasteIsConvertedFilteredAndCutToTheMaximumLength) {
  struct Case {
    TEditCharCase charCase;
    int maxLength;
    QString before, pasted, shown;
  };
  // In the fourth case "46" is typed first, leaving five of the seven places, so "ABCDEFGHI" is
  // cut to "abcde" after lower-casing. A maximum of 0 sets no limit, and the arrow, which
  // Windows-1252 lacks, is dropped from the paste.
  const Case cases[] = {
      {TEditCharCase::UpperCase, 15, "", QString::fromUtf8("são paulo"), QString::fromUtf8("SÃO PAULO")},
      {TEditCharCase::UpperCase, 15, "", "abcdefghijklmnopqrst", "ABCDEFGHIJKLMNO"},
      {TEditCharCase::LowerCase, 7, "", "4682019XYZ", "4682019"},
      {TEditCharCase::LowerCase, 7, "46", "ABCDEFGHI", "46abcde"},
      {TEditCharCase::UpperCase, 0, "x", QString::fromUtf8("a→b"), "XAB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted.toStdString());
    TEdit edit;
    edit.SetCharCase(c.charCase);
    // The limit is set before typing, so it applies to every keystroke and to the paste.
    edit.SetMaxLength(c.maxLength);
    Keys(&edit, c.before);
    Paste(&edit, c.pasted);
    EXPECT_EQ(edit.Text(), c.shown);
  }
}

TEST_F(EditTest, TypingStopsAtTheMaximumLength) {
  TEdit name;
  name.SetCharCase(TEditCharCase::UpperCase);
  name.SetMaxLength(15);
  // With sixteen letters against a limit of fifteen, the last letter is refused.
  Keys(&name, "abcdefghijklmnop");  // sixteen letters
  EXPECT_EQ(name.Text(), "ABCDEFGHIJKLMNO");
  TEdit password;
  password.SetCharCase(TEditCharCase::LowerCase);
  password.SetMaxLength(7);
  Keys(&password, "46820199");
  EXPECT_EQ(password.Text(), "4682019");
}

// keys is what gets typed, pasted or set. shown is the expected EditText with the blank character,
// and stored is the expected Text with spaces where the blanks are.
struct MaskedCase {
  const char* mask;
  QString keys;
  QString shown, stored;
};

TEST_F(EditTest, MaskedBoxTakesKeysBackspaceAndPasteThroughTheMask) {
  // Letters and punctuation that land on a digit place are skipped, so "12a.b3" keeps 1, 2 and 3.
  // "123" followed by two Backspaces leaves only the 1. With a leading '!', the stored value
  // carries its spaces before each part: " 1/ 2/2020" against the shown "1_/2_/2020".
  const MaskedCase cases[] = {
      {"00.000.000/0000-00;1;_", "", "__.___.___/____-__", "  .   .   /    -  "},
      {"00.000.000/0000-00;1;_", "12345678000195", "12.345.678/0001-95", "12.345.678/0001-95"},
      {"00.000.000/0000-00;1;_", "123\b\b", "1_.___.___/____-__", "1 .   .   /    -  "},
      {"00.000.000/0000-00;1;_", "12a.b3", "12.3__.___/____-__", "12.3  .   /    -  "},
      {"00.000-000;1;_", "60000000", "60.000-000", "60.000-000"},
      {"000.000.000-00;1;_", "12345678909", "123.456.789-09", "123.456.789-09"},
      {"!\\(99\\)0000-0000;1;_", "8532221111", "(85)3222-1111", "(85)3222-1111"},
      {"!\\(99\\)0000-0000;1;_", "8)32221111", "(8_)3222-1111", "( 8)3222-1111"},
      {"!99/99/0000;1;_", "1/2/2020", "1_/2_/2020", " 1/ 2/2020"},
      {"!99/99/0000;1;_", "01022020\b\b", "01/02/20__", "01/02/20  "},
  };
  for (const MaskedCase& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " keys " + c.keys.toStdString());
    TEdit edit;
    // The mask is set before any key is sent.
    edit.SetEditMask(c.mask);
    Keys(&edit, c.keys);
    EXPECT_EQ(edit.EditText(), c.shown);
    // Text is compared with the blanks turned into spaces.
    EXPECT_EQ(edit.Text(), c.stored);
  }
}

TEST_F(EditTest, MaskedBoxPastesFormattedAndUnformattedValuesAndShowsStoredOnesAgain) {
  // A paste keeps only the digits, in order, whatever punctuation or words surround them, so "cep
  // 60000-000" fills the mask as 60.000-000.
  const MaskedCase pastes[] = {
      {"00.000.000/0000-00;1;_", "12.345.678/0001-95", "12.345.678/0001-95", "12.345.678/0001-95"},
      {"00.000.000/0000-00;1;_", "12345678000195", "12.345.678/0001-95", "12.345.678/0001-95"},
      {"!\\(99\\)0000-0000;1;_", "(85) 3222-1111", "(85)3222-1111", "(85)3222-1111"},
      {"00.000-000;1;_", "cep 60000-000", "60.000-000", "60.000-000"},
  };
  for (const MaskedCase& c : pastes) {
    SCOPED_TRACE(std::string(c.mask) + " paste " + c.keys.toStdString());
    TEdit edit;
    edit.SetEditMask(c.mask);
    Paste(&edit, c.keys);
    EXPECT_EQ(edit.EditText(), c.shown);
    EXPECT_EQ(edit.Text(), c.stored);
  }
  // Setting a stored value, spaces included, shows the blanks again, and Text returns the same
  // spaces.
  const MaskedCase stored[] = {
      {"00.000.000/0000-00;1;_", "12.345.678/0001-95", "12.345.678/0001-95", "12.345.678/0001-95"},
      {"00.000.000/0000-00;1;_", "", "__.___.___/____-__", "  .   .   /    -  "},
      {"!\\(99\\)0000-0000;1;_", "(  )3222-1111", "(__)3222-1111", "(  )3222-1111"},
      {"!99/99/0000;1;_", "01/02/2020", "01/02/2020", "01/02/2020"},
  };
  for (const MaskedCase& c : stored) {
    SCOPED_TRACE(std::string(c.mask) + " value " + c.keys.toStdString());
    TEdit edit;
    edit.SetEditMask(c.mask);
    edit.SetText(c.keys);
    EXPECT_EQ(edit.EditText(), c.shown);
    EXPECT_EQ(edit.Text(), c.stored);
  }
}

TEST_F(EditTest, SelectionOverLiteralsIsReplacedByTheTypedDigit) {
  TEdit edit;
  edit.SetEditMask("00.000.000/0000-00;1;_");
  edit.SetText("12.345.678/0001-95");
  // The selection starts at position 1 and is five characters long, covering "2.345". The 9 takes
  // the first digit place, the other digits become blanks, and the dot stays.
  edit.setSelection(1, 5);
  Keys(&edit, "9");
  EXPECT_EQ(edit.EditText(), "19.___.678/0001-95");
  edit.selectAll();
  // Delete over the whole selection empties every digit place but leaves the literals.
  Keys(&edit, "\x7f");
  EXPECT_EQ(edit.Text(), "  .   .   /    -  ");
}

TEST_F(EditTest, MaskGivesWayToFreeTextAndBack) {
  TEdit edit;
  // Text set before the mask exists is reformatted once the mask arrives.
  edit.SetText("60000000");
  edit.SetEditMask("00.000-000;1;_");
  EXPECT_EQ(edit.EditText(), "60.000-000");
  // An empty mask turns the box back into free text, and it keeps the formatted characters.
  edit.SetEditMask("");
  EXPECT_EQ(edit.Text(), "60.000-000");
  EXPECT_FALSE(edit.IsMasked());
}

// A box whose data cannot change refuses every editing key.
class TLockedEdit : public TEdit {
 public:
  // The answer CanModify gives. It starts out refusing.
  bool allow = false;
  // The number of times the box has called CanModify.
  int asked = 0;

 protected:
  // Counting the calls lets the test prove the box asks before it edits.
  bool CanModify() override {
    ++asked;
    return allow;
  }
};

TEST_F(EditTest, EditingKeysAskFirstAndAreRefusedWhenTheBoxMayNotChange) {
  // The test runs once without a mask and once with one, so both kinds of box must ask.
  for (const char* mask : {"", "00.000-000;1;_"}) {
    SCOPED_TRACE(mask);
    TLockedEdit edit;
    edit.SetEditMask(mask);
    edit.SetText("60000000");
    const QString before = edit.EditText();
    // The cursor is placed at the end so that Backspace has a character to remove.
    edit.setCursorPosition(edit.EditText().size());
    // A digit, a Backspace and a Ctrl+V. Each is an editing key, and each must be refused while
    // allow is false.
    Keys(&edit, "1\b\x16");
    EXPECT_EQ(edit.EditText(), before);
    // The check is at least two rather than an exact count, so the test does not fix how many of
    // the three keys ask.
    EXPECT_GE(edit.asked, 2);
    edit.allow = true;
    // Once CanModify allows it, the same Backspace changes the text.
    Keys(&edit, "\b");
    EXPECT_NE(edit.EditText(), before);
  }
}

TEST_F(EditTest, HandlersRunAndWhatTheyThrowReachesTheErrorReport) {
  // The caption of the error box must be this application title.
  TestApplication().SetTitle("Lumeira Sistemas - Cadastro de Filiais");
  // While this object lives, the recording boxes replace the real message boxes, so nothing modal
  // blocks the test.
  TRecordingMessageBoxes boxes;
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new TEdit;
  auto* second = new TEdit;
  layout->addWidget(first);
  layout->addWidget(second);
  int changes = 0, keyDowns = 0;
  first->OnChange = [&] {
    ++changes;
    // An EAbort thrown from a handler is swallowed without any message.
    throw EAbort();
  };
  first->OnExit = [] { throw EDatabaseError("Campo inv\xe1lido"); };  // messages are Windows-1252
  // The handler takes the key by reference and sets it to 0. Escape arrives here as 27.
  first->OnKeyDown = [&](int& key) {
    if (key == 27) {
      ++keyDowns;
      key = 0;
    }
  };
  ShowActive(window);
  first->setFocus();
  Keys(first, "ab");
  QTest::keyClick(first, Qt::Key_Escape);
  // Two characters give two changes, even though each change handler threw.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(keyDowns, 1);
  EXPECT_TRUE(boxes.shown.empty());  // an abort is silent
  // Moving the focus to the second box runs OnExit. The error it throws is reported with a period
  // added and its Windows-1252 text converted.
  second->setFocus();
  // QTRY waits because the focus change and the report are handled through the event loop.
  QTRY_COMPARE(boxes.shown.size(), std::size_t{1});
  EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8("Campo inválido."));
  EXPECT_EQ(boxes.shown[0].caption, "Lumeira Sistemas - Cadastro de Filiais");
  EXPECT_EQ(boxes.shown[0].icon, TMsgIcon::Error);
  EXPECT_EQ(boxes.shown[0].buttons, TMsgButtons::Ok);
}

TEST_F(EditTest, ExitRunsWhenTheFocusMovesInsideTheWindowOnly) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new TEdit;
  auto* second = new TEdit;
  layout->addWidget(first);
  layout->addWidget(second);
  int exits = 0;
  first->OnExit = [&] { ++exits; };
  ShowActive(window);
  first->setFocus();
  QWidget other;  // a message box or another program taking over
  ShowActive(other);
  // Losing the focus to another top-level window is not an exit.
  EXPECT_EQ(exits, 0);
  ShowActive(window);
  // When its window is active again, the focus comes back to the first box.
  QTRY_VERIFY(first->hasFocus());
  second->setFocus();
  // A focus move inside the same window is an exit.
  QTRY_COMPARE(exits, 1);
}

TEST_F(EditTest, BackgroundColourAndHintStayWithoutATooltip) {
  TEdit edit;
  edit.SetColor(QColor(255, 255, 0));
  edit.SetHint("Digite seu nome de login");
  EXPECT_EQ(edit.Color(), QColor(255, 255, 0));
  EXPECT_EQ(edit.Hint(), "Digite seu nome de login");
  // The hint is kept, but it is not copied into the tooltip.
  EXPECT_TRUE(edit.toolTip().isEmpty());
}

TEST(VirtualKeys, QtKeysMapToTheWorkstationCodes) {
  // Return and Enter map to the same code, and letters map to their upper-case character.
  EXPECT_EQ(VirtualKeyOf(Qt::Key_Escape), 27);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_Return), 13);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_Enter), 13);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_Delete), 46);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_A), 'A');
  EXPECT_EQ(VirtualKeyOf(Qt::Key_F1), 112);
}

}  // namespace
