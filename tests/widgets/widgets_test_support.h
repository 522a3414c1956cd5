// What the toolkit's tests share: one application object on the offscreen platform, and a
// message-box service that records what it was asked to show.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <ostream>
#include <vector>

#include "widgets/application.h"
#include "widgets/dialogs.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// The application object of the test program, made on first use and kept to the end.
TApplication& TestApplication();

// A fixture whose members may be widgets: the application exists before they are made.
class TQtTest : public testing::Test {
 protected:
  TQtTest() { TestApplication(); }
};

struct TShownMessage {
  QString text, caption;
  TMsgIcon icon;
  TMsgButtons buttons;
};

// Replaces the message boxes while it lives; answers with the given result.
class TRecordingMessageBoxes : public TMessageBoxes {
 public:
  explicit TRecordingMessageBoxes(TModalResult answer = TModalResult::Ok) : answer_(answer) { SetMessageBoxes(this); }
  ~TRecordingMessageBoxes() override { SetMessageBoxes(nullptr); }
  TModalResult Show(const QString& text, const QString& caption, TMsgIcon icon, TMsgButtons buttons) override {
    shown.push_back({text, caption, icon, buttons});
    return answer_;
  }
  std::vector<TShownMessage> shown;

 private:
  TModalResult answer_;
};

// Shows a top-level window and waits until it is active, so focus and shortcuts work.
void ShowActive(QWidget& window);
