// The login window driven by keys: the two empty-field messages, the boxes' case and length,
// Esc, the silent wrong password, and the real branch window opened modally on success.
#include <gtest/gtest.h>

#include <QTest>
#include <QScreen>
#include <QTimer>

#include <fstream>

#include "app/branch_window.h"
#include "app/login_window.h"
#include "app_windows_test_support.h"

namespace {

// Fixture that builds a TfrmLogin on the base fixture's connection and shows it active so key
// clicks reach it; its two hooks only count calls, so a good login opens no branch window and Esc
// does not end the program.
class LoginWindowTest : public TAppWindowTest {
 protected:
  void SetUp() override {
    TAppWindowTest::SetUp();
    // Without a connection from the base fixture no login window is built, since both the
    // constructor and the hooks need it.
    if (!conexao_) return;
    login_ = std::make_unique<TfrmLogin>(*conexao_);
    login_->OpenBranchWindow = [this](TfrmLogin&) { ++opened_; };
    login_->Terminate = [this] { ++terminated_; };
    ShowActive(*login_);
  }
  void TearDown() override {
    // The window is destroyed before the base TearDown runs, so it goes while everything the base
    // fixture set up still exists.
    login_.reset();
    TAppWindowTest::TearDown();
  }
  std::unique_ptr<TfrmLogin> login_;
  // Calls made to OpenBranchWindow and Terminate; both start at zero in each test.
  int opened_ = 0, terminated_ = 0;
};

TEST_F(LoginWindowTest, DesignedWindow) {
  EXPECT_EQ(login_->size(), QSize(392, 173));
  EXPECT_TRUE(login_->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(login_->windowTitle(), "Login");
  EXPECT_EQ(login_->ValorNome->geometry(), QRect(242, 50, 125, 21));
  EXPECT_EQ(login_->ValorSenha->geometry(), QRect(242, 77, 125, 20));
  EXPECT_EQ(login_->ValorSenha->echoMode(), QLineEdit::Password);
  EXPECT_EQ(login_->lfuncao->text(), "Login do Sistema");
  EXPECT_EQ(login_->Label2->text(), "Usuário:");
  EXPECT_EQ(login_->Label3->text(), "Senha:");
  // The name box holds the focus as soon as the window is shown active, without any click.
  EXPECT_TRUE(login_->ValorNome->hasFocus());
}

// Return in the password box with both boxes empty raises the same message twice; with only the
// name filled it raises it once.
TEST_F(LoginWindowTest, BothEmptyShowsTheMessageTwiceAndLogsNobodyIn) {
  TRecordingMessageBoxes boxes;
  login_->ValorSenha->setFocus();
  QTest::keyClick(login_->ValorSenha, Qt::Key_Return);
  ASSERT_EQ(boxes.shown.size(), 2u);
  for (const TShownMessage& m : boxes.shown) {
    EXPECT_EQ(m.text, "Preencha todos os campos para fazer login");
    EXPECT_EQ(m.caption, "Erro de login");
    EXPECT_EQ(m.icon, TMsgIcon::None);
    EXPECT_EQ(m.buttons, TMsgButtons::Ok);
  }
  EXPECT_EQ(opened_, 0);
  // Only the name given: one message.
  boxes.shown.clear();
  // keyClicks types straight into the name box, so the focus does not need to move before the next
  // Return.
  QTest::keyClicks(login_->ValorNome, "x");
  QTest::keyClick(login_->ValorSenha, Qt::Key_Return);
  EXPECT_EQ(boxes.shown.size(), 1u);
}

// Typed lower case shows as upper case, and "ADMIN" with "4682019" passes: one branch-window call
// and no message.
TEST_F(LoginWindowTest, LowerCaseNameIsAcceptedAndEnterOpensTheBranchWindow) {
  TRecordingMessageBoxes boxes;
  QTest::keyClicks(login_->ValorNome, "admin");
  EXPECT_EQ(login_->ValorNome->Text(), "ADMIN");
  login_->ValorSenha->setFocus();
  QTest::keyClicks(login_->ValorSenha, "4682019");
  QTest::keyClick(login_->ValorSenha, Qt::Key_Return);
  EXPECT_EQ(opened_, 1);
  EXPECT_TRUE(boxes.shown.empty());
}

// The name box keeps the first 15 of 17 letters in upper case; the password box keeps 7 of 9
// characters in lower case, so "ABcd12345" becomes "abcd123".
TEST_F(LoginWindowTest, LengthsAndCaseOfTheBoxes) {
  QTest::keyClicks(login_->ValorNome, "abcdefghijklmnopq");
  EXPECT_EQ(login_->ValorNome->Text(), "ABCDEFGHIJKLMNO");
  QTest::keyClicks(login_->ValorSenha, "ABcd12345");
  EXPECT_EQ(login_->ValorSenha->Text(), "abcd123");
}

TEST_F(LoginWindowTest, WrongPasswordIsSilent) {
  TRecordingMessageBoxes boxes;
  QTest::keyClicks(login_->ValorNome, "ADMIN");
  QTest::keyClicks(login_->ValorSenha, "1234567");
  QTest::keyClick(login_->ValorSenha, Qt::Key_Return);
  // Leaving the password box runs the check again, as silently.
  login_->ValorSenha->setFocus();
  login_->ValorNome->setFocus();
  // processEvents delivers the queued focus-out and focus-in events, so the check run on leaving
  // the password box has happened before the expectations.
  QApplication::processEvents();
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(opened_, 0);
  EXPECT_EQ(terminated_, 0);
}

TEST_F(LoginWindowTest, LeavingTheNameLandsInThePasswordSelected) {
  TRecordingMessageBoxes boxes;
  QTest::keyClicks(login_->ValorSenha, "123");
  login_->ValorNome->setFocus();
  QApplication::processEvents();
  // Messages raised by the focus changes above are dropped so the expectations only concern the
  // Tab.
  boxes.shown.clear();
  QTest::keyClick(login_->ValorNome, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_TRUE(login_->ValorSenha->hasFocus());
  EXPECT_TRUE(login_->ValorSenha->hasSelectedText());
  // All three typed characters are selected, so typing next replaces the whole password.
  EXPECT_EQ(login_->ValorSenha->selectionLength(), 3);
}

// The parameter picks the box that receives Esc: 0 is the name box, 1 is the password box.
class EscTest : public LoginWindowTest, public testing::WithParamInterface<int> {};

TEST_P(EscTest, EscEndsTheProgramFromEitherBox) {
  TRecordingMessageBoxes boxes;
  TEdit* box = GetParam() == 0 ? login_->ValorNome : login_->ValorSenha;
  // The name holds text so Esc is tested on a partly filled form, not only on an empty one.
  QTest::keyClicks(login_->ValorNome, "x");
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_EQ(terminated_, 1);
  EXPECT_FALSE(login_->isVisible());
}
// Runs EscEndsTheProgramFromEitherBox once per box.
INSTANTIATE_TEST_SUITE_P(Boxes, EscTest, testing::Values(0, 1));

TEST_F(LoginWindowTest, SuccessOpensTheRealBranchWindowModallyThenClosesTheLogin) {
  TRecordingMessageBoxes boxes;
  // The fixture's counting hook is dropped, and a new window is built and shown with its own
  // default hooks, so a good login opens the real TfrmPrincipal.
  login_->OpenBranchWindow = nullptr;
  login_ = std::make_unique<TfrmLogin>(*conexao_);
  ShowActive(*login_);
  bool sawBranchWindow = false;
  // A zero timer fires inside the modal loop that Return starts, so it can inspect the open branch
  // window and then close it; without it the keyClick below would not return.
  QTimer::singleShot(0, [&] {
    TfrmPrincipal* window = frmPrincipal;
    // If no branch window is open when the timer fires, sawBranchWindow stays false and the test
    // fails on it.
    if (!window) return;
    sawBranchWindow = window->isVisible() && window->isModal() && window->tblEmpresa.Active();
    // Terminate is replaced by done(0) so the exit button ends only the modal loop and not the
    // test process.
    window->Terminate = [window] { window->done(0); };
    window->btnSairClick();
  });
  QTest::keyClicks(login_->ValorNome, "ADMIN");
  QTest::keyClicks(login_->ValorSenha, "4682019");
  QTest::keyClick(login_->ValorSenha, Qt::Key_Return);
  EXPECT_TRUE(sawBranchWindow);
  EXPECT_EQ(frmPrincipal, nullptr);
  EXPECT_FALSE(login_->isVisible());
  // The streamed text is only built when the expectation fails, that is when at least one message
  // exists, so shown[0] is in range.
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
}

}  // namespace

namespace {

// The entry's order: the login window is up before the connection module connects; a refused
// connection is reported with the application's title and the login window stays usable.
TEST_F(LoginWindowTest, FailedConnectIsReportedAndTheLoginWindowStaysUsable) {
  {
    std::ofstream hostFile(scratch_ + "/sys.txt");
    hostFile << "127.0.0.1\n";
  }
  // Port 1 makes the connect attempt fail at once with a refused connection.
  conexao_->mySQLDatabase1.SetPort(1);  // nothing listens there
  TRecordingMessageBoxes boxes;
  // The login window is already shown by the fixture, so this runs the connection step in the same
  // order as program start-up.
  conexao_->AfterConstruction();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Lumeira Sistemas - Cadastro de Filiais");
  EXPECT_EQ(boxes.shown[0].icon, TMsgIcon::Error);
  EXPECT_EQ(boxes.shown[0].buttons, TMsgButtons::Ok);
  EXPECT_FALSE(conexao_->mySQLDatabase1.Connected());
  EXPECT_TRUE(login_->isVisible());
  QTest::keyClicks(login_->ValorNome, "admin");
  EXPECT_EQ(login_->ValorNome->Text(), "ADMIN");
  QTest::keyClick(login_->ValorNome, Qt::Key_Escape);
  EXPECT_EQ(terminated_, 1);
}

}  // namespace

namespace {

TEST_F(LoginWindowTest, BothWindowsAreCentredOnTheDesktop) {
  const QPoint middle = login_->screen()->availableGeometry().center();
  // manhattanLength adds the x and y distances; the 2-pixel allowance covers centring a window
  // whose size is odd.
  EXPECT_LE((login_->frameGeometry().center() - middle).manhattanLength(), 2);
  // The branch window is built with the login window as its parent and must still be centred on
  // the desktop, not on its parent.
  TfrmPrincipal branch(*conexao_, login_.get());
  ShowActive(branch);
  EXPECT_LE((branch.frameGeometry().center() - middle).manhattanLength(), 2);
}

}  // namespace
