/*
 * Builds a frameless, fixed-size login window: a painted background picture under white labels,
 * with a name box and a password box. Leaving the name box moves the focus to the password box,
 * and leaving the password box or pressing Enter in it runs the login check. Only the built-in
 * administrator's name and password call OpenBranchWindow, which by default runs the branch window
 * modally and closes the login window once that returns normally. Esc in either box closes the
 * window and calls Terminate. The constructor sets both hooks, and they can be replaced
 * afterwards.
 */
#include "app/login_window.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "app/branch_window.h"
#include "widgets/ansi_edge.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

namespace {

// The transparent background lets the painted picture show through. adjustSize fits the label to
// its text, so any later resize has to come after this call.
QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, int pixelSize, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setFont(WindowFont(pixelSize, bold));
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

QPixmap LoginBackground(int width, int height) {
  QPixmap picture(width, height);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, width, height);
  sky.setColorAt(0.0, QColor(18, 52, 96));
  sky.setColorAt(0.55, QColor(34, 96, 150));
  sky.setColorAt(1.0, QColor(72, 150, 190));
  // The gradient covers every pixel, so nothing of the pixmap's uninitialised content shows.
  p.fillRect(picture.rect(), sky);
  // The emblem on the left: a lamp's glow ("Lumeira") behind a stylised building.
  QRadialGradient glow(QPointF(80, 86), 70);
  glow.setColorAt(0.0, QColor(255, 226, 140, 200));
  glow.setColorAt(1.0, QColor(255, 226, 140, 0));
  p.setBrush(glow);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(80, 86), 70, 70);
  p.setBrush(QColor(255, 255, 255, 215));
  p.drawRect(50, 70, 60, 52);
  QPainterPath roof;
  roof.moveTo(44, 72);
  roof.lineTo(80, 44);
  roof.lineTo(116, 72);
  roof.closeSubpath();
  p.drawPath(roof);
  p.setBrush(QColor(34, 96, 150));
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col) p.drawRect(58 + col * 17, 80 + row * 18, 10, 11);
  p.setPen(QColor(255, 255, 255, 90));
  p.drawLine(180, 112, width - 16, 112);
  return picture;
}

TfrmLogin::TfrmLogin(TConexao& conexao, QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint), conexao_(conexao) {
  setWindowTitle(QStringLiteral("Login"));
  setFixedSize(392, 173);
  setFont(WindowFont(11));

  Image2 = new QLabel(this);
  Image2->setGeometry(0, 0, 392, 173);
  Image2->setPixmap(LoginBackground(392, 173));
  lfuncao = MakeLabel(this, QStringLiteral("Login do Sistema"), 143, 8, 16, true);
  // The title label keeps its text width, but is never narrower than 147 and always 36 high.
  lfuncao->resize(std::max(147, lfuncao->width()), 36);
  lfuncao->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label2 = MakeLabel(this, QStringLiteral("Usuário:"), 191, 52, 12);
  Label3 = MakeLabel(this, QStringLiteral("Senha:"), 191, 81, 12);
  Label1 = MakeLabel(this, QStringLiteral("www.lumeira.com.br"), 225, 133, 11);
  Label5 = MakeLabel(this, QStringLiteral("(85) 3000-0000"), 225, 151, 11);
  Label5->setFixedWidth(130);
  Label5->setAlignment(Qt::AlignHCenter);

  ValorNome = new TEdit(this);
  ValorNome->setGeometry(242, 50, 125, 21);
  ValorNome->SetCharCase(TEditCharCase::UpperCase);
  ValorNome->SetMaxLength(15);
  ValorNome->SetHint(QStringLiteral("Digite seu nome de login"));
  ValorSenha = new TEdit(this);
  ValorSenha->setGeometry(242, 77, 125, 20);
  ValorSenha->SetCharCase(TEditCharCase::LowerCase);
  ValorSenha->SetMaxLength(7);
  ValorSenha->setEchoMode(QLineEdit::Password);  // a filled circle per character
  ValorSenha->SetHint(QStringLiteral("Digete a sua senha (máximo de 7 dígitos"));
  setTabOrder(ValorNome, ValorSenha);

  ValorNome->OnExit = [this] {
    ValorSenha->setFocus(Qt::OtherFocusReason);
    ValorSenha->selectAll();
  };
  // Both boxes share one key handler, so Esc works from either of them.
  ValorNome->OnKeyDown = [this](int& key) { ValorNomeKeyDown(key); };
  ValorSenha->OnKeyDown = [this](int& key) { ValorNomeKeyDown(key); };
  ValorSenha->OnKeyPress = [this](QChar& key) {
    // 13 is the carriage return sent by Enter.
    if (key.unicode() == 13) ValorSenhaExit();
  };
  ValorSenha->OnExit = [this] { ValorSenhaExit(); };

  Terminate = [] {
    if (TApplication* app = TApplication::Instance()) app->Terminate();
  };
  // The default runs the branch window in place and only returns after it has closed.
  OpenBranchWindow = [](TfrmLogin& owner) { owner.RunBranchWindow(); };
}

void CenterOnDesktop(QWidget& window) {
  if (QScreen* screen = window.screen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
}

void TfrmLogin::showEvent(QShowEvent* event) {
  // Only a show the program asks for recentres the window; a system-made show, such as a restore,
  // keeps its position.
  if (!event->spontaneous()) CenterOnDesktop(*this);
  QWidget::showEvent(event);
  // The focus is set after the base handler, once the window is visible.
  ValorNome->setFocus(Qt::OtherFocusReason);
}

void TfrmLogin::ValorNomeKeyDown(int& key) {
  // 27 is Esc; every other key passes untouched.
  if (key != 27) return;
  close();
  if (Terminate) Terminate();
}

void TfrmLogin::ValorSenhaExit() {
  const QString title = QStringLiteral("Erro de login");
  const QString text = QStringLiteral("Preencha todos os campos para fazer login");
  if (ValorNome->Text().isEmpty()) MessageBox(text, title);
  if (ValorSenha->Text().isEmpty()) MessageBox(text, title);
  // The names are compared exactly as the boxes hold them; any other pair leaves the window as it
  // is.
  if (ValorNome->Text() == QLatin1String(kAdminLogin) && ValorSenha->Text() == QLatin1String(kAdminPassword)) {
    if (OpenBranchWindow) OpenBranchWindow(*this);
  }
}

void TfrmLogin::RunBranchWindow() {
  // This stays false when constructing or running the window throws, and then the login window
  // remains open.
  bool returned = false;
  {
    TfrmPrincipal* window = nullptr;
    try {
      window = new TfrmPrincipal(conexao_, this);
      // The global frmPrincipal points at the window only while it runs, and is cleared before the
      // delete on both paths.
      frmPrincipal = window;
      window->exec();
      returned = true;
    } catch (...) {
      ReportCurrentException();
    }
    frmPrincipal = nullptr;
    delete window;
  }
  if (returned) close();
}
