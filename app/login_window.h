// The login window: the program's main window, admitting the one built-in administrator and
// opening the branch window modally.
#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>

#include "widgets/edit.h"

class TConexao;

// The built-in administrator.
inline constexpr const char* kAdminLogin = "ADMIN";
inline constexpr const char* kAdminPassword = "4682019";

class TfrmLogin : public QWidget {
 public:
  explicit TfrmLogin(TConexao& conexao, QWidget* parent = nullptr);

  // The login check, run when the password box is left and on Enter in it.
  void ValorSenhaExit();

  // Opens the branch window modally and returns when it closes; tests put their own.
  std::function<void(TfrmLogin& owner)> OpenBranchWindow;
  // Ends the program (Esc); tests put their own.
  std::function<void()> Terminate;

  QLabel* Image2;
  QLabel* lfuncao;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label1;
  QLabel* Label5;
  TEdit* ValorNome;
  TEdit* ValorSenha;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ValorNomeKeyDown(int& key);
  void RunBranchWindow();

  TConexao& conexao_;
};

// Moves a window to the middle of the desktop it is on.
void CenterOnDesktop(QWidget& window);

// The login window's background: a gradient with a soft emblem, drawn by the program.
QPixmap LoginBackground(int width, int height);
