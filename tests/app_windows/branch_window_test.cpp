// The branch window driven by keys and clicks against the private server: the toolbar's
// states, saving with the parameter copy, the blank-box check, editing, cancelling,
// deleting, the server's errors, the search with hostile text, the grid's double-click and
// the logo.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/branch_statements.h"
#include "app/branch_window.h"
#include "app/login_window.h"
#include "app_windows_test_support.h"

namespace {

// The color a blank box is marked with when saving is refused.
const QColor kYellow(255, 255, 0);

class BranchWindowTest : public TAppWindowTest {
 protected:
  // The window keeps the module it was given, so it is destroyed before the base TearDown releases
  // conexao_.
  void TearDown() override {
    window_.reset();
    TAppWindowTest::TearDown();
  }

  // Terminate is replaced by a counter, so Esc and closing the window can be checked without
  // ending the test program.
  TfrmPrincipal& Open() {
    window_ = std::make_unique<TfrmPrincipal>(*conexao_);
    window_->Terminate = [this] { ++terminated_; };
    ShowActive(*window_);
    return *window_;
  }

  // Select all and Delete empty the box, then the text is typed key by key so the window's key and
  // change handlers run as they would for a user.
  static void Type(TEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
  }

  // Every unmasked box filled; the masked ones only when asked.
  void FillAll(const QString& apelido, bool masked = true) {
    TfrmPrincipal& w = *window_;
    Type(w.edtInscricao, "0612345");
    Type(w.edtSuframa, "S1");
    Type(w.edtMunicipal, "M1");
    Type(w.edtRazaSocial, "filial do centro");
    Type(w.edtNomeFantasia, "centro");
    Type(w.edtEndereco, "rua a");
    Type(w.edtNum, "10");
    Type(w.edtCompl, "sala 1");
    Type(w.edtBairro, "centro");
    Type(w.edtCidade, "fortaleza");
    Type(w.edtUf, "ce");
    Type(w.edtEmail, "Filial@Exemplo.COM");
    Type(w.edtMensagem, "obrigado");
    Type(w.edtCNAE, "4781400");
    Type(w.DBEdit5, "ST1");
    Type(w.edtApelido, apelido);
    if (masked) {
      Type(w.edtCnpj, "11222333000181");
      Type(w.edtCep, "60000000");
      Type(w.edtTel1, "8532000000");
    }
  }

  void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // Browse: only Novo, Alterar and Sair are enabled.
  bool BrowseButtons() const {
    const TfrmPrincipal& w = *window_;
    return w.btnNovo->isEnabled() && w.btnAlterar->isEnabled() && !w.btnSalvar->isEnabled() &&
           !w.btnCancelar->isEnabled() && !w.btnExcluir->isEnabled() && w.btnSair->isEnabled();
  }
  // Insert or edit: Salvar, Cancelar and Sair enabled, Novo and Alterar not; Excluir only when
  // excluir is true, which the tests expect after Alterar and not after Novo.
  bool EditButtons(bool excluir) const {
    const TfrmPrincipal& w = *window_;
    return !w.btnNovo->isEnabled() && !w.btnAlterar->isEnabled() && w.btnSalvar->isEnabled() &&
           w.btnCancelar->isEnabled() && w.btnExcluir->isEnabled() == excluir && w.btnSair->isEnabled();
  }

  std::set<int> ListCodes() {
    std::set<int> codes;
    TmySQLQuery& list = window_->qryLista;
    // {-1} marks a closed list, so it never equals an empty result.
    if (!list.Active()) return {-1};
    for (list.First(); !list.Eof(); list.Next()) codes.insert(list.FieldByName("codempresa").AsInteger());
    // Walking the list moves its cursor; it is put back on the first row.
    list.First();
    return codes;
  }

  // Clicks the middle of the given data row, counted from 0 below the title, just right of the
  // indicator column; with, say, a 20-pixel title and 18-pixel rows, row 1 gives y = 20 + 18 + 9 =
  // 47. The single click selects the row before the double click.
  void DoubleClickRow(int row) {
    TDBGrid* grid = window_->DBGrid1;
    const QPoint at(grid->IndicatorWidth() + 20, grid->TitleHeight() + row * grid->RowHeight() + grid->RowHeight() / 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
  }

  std::unique_ptr<TfrmPrincipal> window_;
  int terminated_ = 0;
};

TEST_F(BranchWindowTest, DesignedWindowStartsInBrowse) {
  db_->ExecuteSQL("INSERT INTO cadempresa (razaosocial, apelido) VALUES ('PRIMEIRA', 'UM'), ('SEGUNDA', NULL)");
  TRecordingMessageBoxes boxes;
  TfrmPrincipal& w = Open();
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(w.windowTitle(), "Lumeira Sistemas - Cadastro de Filiais");
  EXPECT_EQ(w.size(), QSize(647, 531));
  EXPECT_TRUE(BrowseButtons());
  EXPECT_EQ(w.btnSair->text(), "Sai&r [ESC]");
  EXPECT_EQ(w.btnExcluir->text(), "E&xcluir");
  EXPECT_EQ(w.pgcPaginas->tabText(0), "Detalhes");
  EXPECT_EQ(w.pgcPaginas->tabText(1), "Listagem");
  EXPECT_EQ(w.pgcPaginas->ActivePageIndex(), 0);
  EXPECT_EQ(w.BoundBoxes.size(), 21u);
  for (TDBEdit* box : w.BoundBoxes) EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
  EXPECT_FALSE(w.btnImagem->isEnabled());
  EXPECT_EQ(w.edtCnpj->geometry(), QRect(6, 27, 121, 21));
  EXPECT_EQ(w.edtApelido->geometry(), QRect(330, 383, 121, 21));
  EXPECT_EQ(w.edtCnpj->EditMask(), "00.000.000/0000-00;1;_");
  EXPECT_EQ(w.edtTel1->EditMask(), "!\\(99\\)0000-0000;1;_");
  EXPECT_EQ(w.edtRazaSocial->MaxLength(), 50);
  EXPECT_EQ(w.edtRazaSocial->Text(), "PRIMEIRA");
  EXPECT_EQ(w.rgFIltro->ItemIndex(), 2);
  // A find result of 0 means the statement starts with this text, double spaces included; the
  // apelido filter is the third radio item.
  EXPECT_EQ(w.qryLista.SQL().Text().find("select * from cadempresa where  apelido  like '%%'"), 0u);
  EXPECT_EQ(ListCodes().size(), 1u);  // the null apelido is not listed
  ASSERT_EQ(w.DBGrid1->ColumnCount(), 5);
  EXPECT_EQ(w.DBGrid1->ColumnTitle(0), "Código");
  EXPECT_EQ(w.DBGrid1->ColumnWidth(0), 62);
  EXPECT_EQ(w.DBGrid1->ColumnTitle(3), "Razão Social");
}

TEST_F(BranchWindowTest, NovoFillSalvarStoresTheRowCopiesOneParameterRowAndRefreshesTheList) {
  TRecordingMessageBoxes boxes;
  TfrmPrincipal& w = Open();
  // Starting on the list page shows that Novo switches back to the details page.
  w.pgcPaginas->SetActivePageIndex(1);
  Click(w.btnNovo);
  EXPECT_EQ(w.pgcPaginas->ActivePageIndex(), 0);
  EXPECT_TRUE(EditButtons(false));
  EXPECT_EQ(w.tblEmpresa.State(), dsInsert);
  for (TDBEdit* box : w.BoundBoxes) EXPECT_TRUE(box->isEnabled());
  FillAll("loja um");
  Click(w.btnSalvar);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(w.tblEmpresa.State(), dsBrowse);
  EXPECT_TRUE(BrowseButtons());
  // Read back after posting, the code must be the table's highest and not 0.
  const std::string code = w.tblEmpresa.FieldByName("codempresa").AsString();
  EXPECT_EQ(Scalar("SELECT MAX(codempresa) FROM cadempresa"), code);
  EXPECT_NE(code, "0");
  // Saving stores razaosocial upper-cased and the e-mail lower-cased, and keeps the masks'
  // punctuation in the CNPJ and telephone.
  EXPECT_EQ(Scalar("SELECT razaosocial FROM cadempresa WHERE codempresa = " + code), "FILIAL DO CENTRO");
  EXPECT_EQ(Scalar("SELECT email FROM cadempresa WHERE codempresa = " + code), "filial@exemplo.com");
  EXPECT_EQ(Scalar("SELECT cnpj FROM cadempresa WHERE codempresa = " + code), "11.222.333/0001-81");
  EXPECT_EQ(Scalar("SELECT telefone FROM cadempresa WHERE codempresa = " + code), "(85)3200-0000");
  // One parameter row is copied for the new branch; the two in the table are the schema's own row
  // and that copy.
  EXPECT_EQ(Count("cadparametos WHERE codempresa = " + code), 1);
  EXPECT_EQ(Count("cadparametos"), 2);
  EXPECT_EQ(ListCodes(), std::set<int>{std::stoi(code)});

  // Saving the branch again never multiplies its parameters.
  w.pgcPaginas->SetActivePageIndex(1);
  Click(w.btnAlterar);
  EXPECT_TRUE(EditButtons(true));
  Type(w.edtCidade, "sobral");
  Click(w.btnSalvar);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(Scalar("SELECT cidade FROM cadempresa WHERE codempresa = " + code), "SOBRAL");
  EXPECT_EQ(Count("cadparametos WHERE codempresa = " + code), 1);
  EXPECT_EQ(Count("cadparametos"), 2);
}

TEST_F(BranchWindowTest, SalvarWithBlankBoxesMarksThemAndStoresNothing) {
  TRecordingMessageBoxes boxes;
  TfrmPrincipal& w = Open();
  Click(w.btnNovo);
  // Only razaosocial is filled, so every other unmasked box is blank when Salvar runs.
  Type(w.edtRazaSocial, "so a razao");
  Click(w.btnSalvar);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Antes de continuar preencha os campos vazios");
  EXPECT_EQ(boxes.shown[0].caption, "Atenção!");
  EXPECT_EQ(boxes.shown[0].icon, TMsgIcon::Exclamation);
  EXPECT_EQ(w.edtApelido->Color(), kYellow);
  EXPECT_EQ(w.edtMensagem->Color(), kYellow);
  EXPECT_NE(w.edtRazaSocial->Color(), kYellow);
  EXPECT_NE(w.edtCnpj->Color(), kYellow);  // the mask's punctuation is never blank
  EXPECT_EQ(w.tblEmpresa.State(), dsInsert);
  EXPECT_TRUE(EditButtons(false));
  EXPECT_EQ(Count("cadempresa"), 0);
  // A box once marked stays marked.
  FillAll("loja");
  Click(w.btnCancelar);
  EXPECT_EQ(w.edtApelido->Color(), kYellow);
}

TEST_F(BranchWindowTest, EmptyCnpjSaves) {
  TRecordingMessageBoxes boxes;
  TfrmPrincipal& w = Open();
  Click(w.btnNovo);
  // The three masked boxes are left untouched, yet the save goes through and no CNPJ warning is
  // shown.
  FillAll("sem cnpj", false);
  Click(w.btnSalvar);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(Count("cadempresa"), 1);
  EXPECT_TRUE(w.lblCnpjAviso->text().isEmpty());
}

TEST_F(BranchWindowTest, InvalidCnpjIsToldBesideTheBoxAndDoesNotStopSaving) {
  TRecordingMessageBoxes boxes;
  TfrmPrincipal& w = Open();
  Click(w.btnNovo);
  // An invalid CNPJ; the warning appears once Tab moves focus out of the box.
  Type(w.edtCnpj, "11222333000100");
  QTest::keyClick(w.edtCnpj, Qt::Key_Tab);
  EXPECT_FALSE(w.edtCnpj->hasFocus());
  EXPECT_FALSE(w.lblCnpjAviso->text().isEmpty());
  FillAll("cnpj errado", false);
  Click(w.btnSalvar);
  EXPECT_TRUE(boxes.shown.empty());
  // The invalid number is stored anyway, with the mask's punctuation.
  EXPECT_EQ(Scalar("SELECT cnpj FROM cadempresa"), "11.222.333/0001-00");
  // A valid one clears the message.
  Click(w.btnAlterar);
  Type(w.edtCnpj, "11222333000181");
  QTest::keyClick(w.edtCnpj, Qt::Key_Tab);
  EXPECT_TRUE(w.lblCnpjAviso->text().isEmpty());
}

TEST_F(BranchWindowTest, CancelarDropsTheNewBranch) {
  db_->ExecuteSQL("INSERT INTO cadempresa (razaosocial, apelido) VALUES ('PRIMEIRA', 'UM')");
  TRecordingMessageBoxes boxes;
  TfrmPrincipal& w = Open();
  Click(w.btnNovo);
  FillAll("nova");
  Click(w.btnCancelar);
  EXPECT_TRUE(BrowseButtons());
  EXPECT_EQ(w.tblEmpresa.State(), dsBrowse);
  // Cancelling returns to the branch that was current before Novo, and only the schema's parameter
  // row remains.
  EXPECT_EQ(w.edtRazaSocial->Text(), "PRIMEIRA");
  EXPECT_FALSE(w.edtRazaSocial->isEnabled());
  EXPECT_EQ(Count("cadempresa"), 1);
  EXPECT_EQ(Count("cadparametos"), 1);
}

TEST_F(BranchWindowTest, ExcluirAsksAndNoKeepsTheEditWhileYesDeletes) {
  db_->ExecuteSQL("INSERT INTO cadempresa (razaosocial, apelido) VALUES ('PRIMEIRA', 'UM'), ('SEGUNDA', 'DOIS')");
  TfrmPrincipal& w = Open();
  // Moving the list's cursor chooses which branch Alterar edits.
  w.qryLista.Next();  // the list's second branch
  Click(w.btnAlterar);
  EXPECT_EQ(w.edtRazaSocial->Text(), "SEGUNDA");
  EXPECT_TRUE(EditButtons(true));
  {
    TRecordingMessageBoxes boxes(TModalResult::No);
    Click(w.btnExcluir);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Tem certeza que deseja excluir esta filial?");
    EXPECT_EQ(boxes.shown[0].caption, "Atenção!");
    EXPECT_EQ(boxes.shown[0].icon, TMsgIcon::Question);
    EXPECT_EQ(boxes.shown[0].buttons, TMsgButtons::YesNo);
    EXPECT_EQ(w.tblEmpresa.State(), dsEdit);
    EXPECT_TRUE(EditButtons(true));
    EXPECT_EQ(Count("cadempresa"), 2);
  }
  TRecordingMessageBoxes boxes(TModalResult::Yes);
  Click(w.btnExcluir);
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(Count("cadempresa WHERE razaosocial = 'SEGUNDA'"), 0);
  EXPECT_EQ(Count("cadempresa"), 1);
  EXPECT_TRUE(BrowseButtons());
  EXPECT_EQ(w.tblEmpresa.State(), dsBrowse);
}

TEST_F(BranchWindowTest, ServerErrorWhilePostingKeepsTheUsersValues) {
  // A unique key on cnpj, and a row already holding the CNPJ that FillAll types, make the server
  // refuse the insert.
  db_->ExecuteSQL("ALTER TABLE cadempresa ADD UNIQUE KEY cnpj_unico (cnpj)");
  db_->ExecuteSQL("INSERT INTO cadempresa (cnpj, razaosocial, apelido) VALUES ('11.222.333/0001-81', 'X', 'X')");
  TRecordingMessageBoxes boxes;
  TfrmPrincipal& w = Open();
  Click(w.btnNovo);
  FillAll("duplicada");
  Click(w.btnSalvar);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].icon, TMsgIcon::Error);
  EXPECT_EQ(boxes.shown[0].caption, "Lumeira Sistemas - Cadastro de Filiais");
  EXPECT_TRUE(boxes.shown[0].text.contains("Duplicate")) << boxes.shown[0].text.toStdString();
  // After the server's error the insert stays pending with the typed values, upper-casing
  // included.
  EXPECT_EQ(w.tblEmpresa.State(), dsInsert);
  EXPECT_TRUE(EditButtons(false));
  EXPECT_EQ(w.edtRazaSocial->Text(), "FILIAL DO CENTRO");
  EXPECT_EQ(w.edtApelido->Text(), "duplicada");
  EXPECT_EQ(Count("cadempresa"), 1);
  // Corrected, it saves.
  boxes.shown.clear();
  // Only the CNPJ changes, to another valid number, and the same pending insert saves.
  Type(w.edtCnpj, "11444777000161");
  Click(w.btnSalvar);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(Count("cadempresa"), 2);
}

TEST_F(BranchWindowTest, FailedParameterCopyReturnsToBrowseThenReports) {
  TRecordingMessageBoxes boxes;
  TfrmPrincipal& w = Open();
  Click(w.btnNovo);
  FillAll("sem parametros");
  // Dropped after the boxes are filled, so the branch row posts but the parameter copy fails.
  db_->ExecuteSQL("DROP TABLE cadparametos");
  Click(w.btnSalvar);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].icon, TMsgIcon::Error);
  // The branch row stays stored although the copy failed.
  EXPECT_EQ(Count("cadempresa"), 1);
  EXPECT_EQ(w.tblEmpresa.State(), dsBrowse);
  EXPECT_TRUE(BrowseButtons());
  EXPECT_FALSE(w.edtRazaSocial->isEnabled());
}

TEST_F(BranchWindowTest, EscAnywhereAndTheCloseBoxEndTheProgramWithoutSaving) {
  TRecordingMessageBoxes boxes;
  TfrmPrincipal& w = Open();
  Click(w.btnNovo);
  Type(w.edtRazaSocial, "pendente");
  // Esc from a box on the details page with an unsaved insert, then from the search box, then the
  // close box: each calls Terminate once and nothing is written.
  QTest::keyClick(w.edtRazaSocial, Qt::Key_Escape);
  EXPECT_EQ(terminated_, 1);
  w.pgcPaginas->SetActivePageIndex(1);
  QTest::keyClick(w.edtPesquisa, Qt::Key_Escape);
  EXPECT_EQ(terminated_, 2);
  w.close();
  EXPECT_EQ(terminated_, 3);
  EXPECT_EQ(Count("cadempresa"), 0);
  EXPECT_TRUE(boxes.shown.empty());
}

// item is the filter's radio index (0 razaosocial, 1 cnpj, 2 apelido, as ListStatement shows) and
// codes the branch codes the list must hold after typing.
struct SearchCase {
  int item;
  const char* typed;
  std::set<int> codes;
};

TEST_F(BranchWindowTest, SearchTreatsQuotesAndBackslashesAsCharactersAndKeepsWildcards) {
  // Through this C++ literal and the server's default escaping, branch 1 is stored as ALFA\BETA
  // with one backslash and O'HARA with one quote; branch 4 has no CNPJ.
  db_->ExecuteSQL(
      "INSERT INTO cadempresa (codempresa, razaosocial, cnpj, apelido) VALUES "
      "(1, 'ALFA\\\\BETA', '12.345.678/0001-95', 'O''HARA'),"
      "(2, 'A_B', '11.222.333/0001-81', '100% LOJA'),"
      "(3, 'C /* D', '99.999.999/9999-99', 'LOJA -- X'),"
      "(4, 'AXB', NULL, 'ABC')");
  TRecordingMessageBoxes boxes;
  TfrmPrincipal& w = Open();
  EXPECT_EQ(ListCodes(), (std::set<int>{1, 2, 3, 4}));
  w.pgcPaginas->SetActivePageIndex(1);
  // Quotes, backslashes and comment marks match as plain text while % and _ stay wildcards; item 1
  // with empty text skips branch 4's NULL CNPJ, digits without the stored punctuation match
  // nothing, and each hostile text lists nothing and leaves all four rows.
  const SearchCase cases[] = {
      {2, "'", {1}},
      {2, "o'h", {1}},
      {0, "\\", {1}},
      {0, "a\\b", {1}},
      {2, "%", {1, 2, 3, 4}},
      {2, "0%", {2}},
      {0, "a_b", {1, 2, 4}},  // "_" takes the backslash of ALFA\\BETA too
      {2, "-- ", {3}},
      {0, "/*", {3}},
      {0, "/* d", {3}},
      {1, "345.678", {1}},
      {1, "345678", {}},
      {1, "", {1, 2, 3}},
      {2, "'; drop table cadempresa; -- ", {}},
      {2, "\\'; delete from cadempresa; /*", {}},
      {2, "\"", {}},
      {2, ":apelido", {}},
      {2, "o'h%a", {1}},
      {2, "o'h%:x", {}},
      {2, "? #", {}},
  };
  for (const SearchCase& c : cases) {
    // The radio button clicked, then the text typed key by key.
    QTest::mouseClick(w.rgFIltro->Button(c.item), Qt::LeftButton);
    Type(w.edtPesquisa, QString::fromLatin1(c.typed));
    EXPECT_EQ(ListCodes(), c.codes) << c.item << " " << c.typed;
  }
  // The message, and so shown[0], is only evaluated when the check fails, that is when shown is
  // not empty.
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(Count("cadempresa"), 4);

  // A server that takes backslashes as plain characters: quotes are doubled instead.
  conexao_->mySQLDatabase1.ExecuteSQL("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
  // The same kinds of text must give the same lists when backslashes are plain characters in
  // string literals.
  const SearchCase plain[] = {
      {2, "o'h", {1}},
      {0, "\\", {1}},
      {0, "a\\b", {1}},
      {2, "\\'; delete from cadempresa; -- ", {}},
      {0, "a_b", {1, 2, 4}},
      {2, "\\' or 1=1 or '", {}},
      {2, "\\'; delete from cadempresa; /*", {}},
      {2, "o'h%:x -- ", {}},
  };
  for (const SearchCase& c : plain) {
    QTest::mouseClick(w.rgFIltro->Button(c.item), Qt::LeftButton);
    Type(w.edtPesquisa, QString::fromLatin1(c.typed));
    EXPECT_EQ(ListCodes(), c.codes) << "plain backslashes: " << c.item << " " << c.typed;
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(Count("cadempresa"), 4);
}

// ListStatement puts the filter column between two spaces and wraps the text in % signs. By
// default a quote becomes \' and a backslash four backslashes, while % and _ pass untouched, so
// A'B\C%_ gives %A\'B\\\\C%_%; with false the quote is doubled and the backslash stays single.
TEST(BranchStatements, ListAndParameterCopyTexts) {
  EXPECT_EQ(ListStatement(2, ""), "select * from cadempresa where  apelido  like '%%'");
  EXPECT_EQ(ListStatement(0, "A'B\\C%_"), "select * from cadempresa where  razaosocial  like '%A\\'B\\\\\\\\C%_%'");
  EXPECT_EQ(ListStatement(1, "A'B\\C", false), "select * from cadempresa where  cnpj  like '%A''B\\C%'");
  EXPECT_EQ(kParameterColumnCount, 226);
  // The copy lists the columns in the insert and again in the select, with the given code selected
  // as codempresa; an empty code, the texts with non-digit characters and the 14-digit number are
  // all rejected.
  const std::string copy = ParameterCopyStatement("17");
  EXPECT_EQ(copy.rfind("\tinsert into cadparametos (\t\t\t   contacomissao\t\t\t  ,contavale", 0), 0u);
  EXPECT_NE(copy.find("\t\t\t  ,qtdiasentrega\t\t\t  ,codempresa\t\t\t) select  contacomissao\t\t\t  ,contavale"),
            std::string::npos);
  EXPECT_NE(copy.find("qtdiasentrega\t\t, 17 as codempresa\t  from cadparametos"), std::string::npos);
  for (const char* bad : {"", "1;drop", "1 or 1", "--", "12345678901234"})
    EXPECT_THROW(ParameterCopyStatement(bad), std::invalid_argument) << bad;
}

TEST_F(BranchWindowTest, DoubleClickShowsTheBranchInBrowseButNeverMovesAPendingEdit) {
  db_->ExecuteSQL("INSERT INTO cadempresa (razaosocial, apelido) VALUES ('PRIMEIRA', 'UM'), ('SEGUNDA', 'DOIS')");
  TRecordingMessageBoxes boxes;
  TfrmPrincipal& w = Open();
  w.pgcPaginas->SetActivePageIndex(1);
  // Lets the list page lay out before the click point is computed from the grid's sizes.
  QApplication::processEvents();
  // Row 1 is the second branch, SEGUNDA.
  DoubleClickRow(1);
  EXPECT_EQ(w.pgcPaginas->ActivePageIndex(), 0);
  EXPECT_EQ(w.edtRazaSocial->Text(), "SEGUNDA");
  EXPECT_EQ(w.tblEmpresa.State(), dsBrowse);
  EXPECT_TRUE(BrowseButtons());

  Click(w.btnNovo);
  Type(w.edtRazaSocial, "nova pendente");
  w.pgcPaginas->SetActivePageIndex(1);
  QApplication::processEvents();
  // With an insert pending, the double-click only brings back the details page; the insert, its
  // upper-cased text and its buttons stay.
  DoubleClickRow(0);
  EXPECT_EQ(w.pgcPaginas->ActivePageIndex(), 0);
  EXPECT_EQ(w.tblEmpresa.State(), dsInsert);
  EXPECT_EQ(w.edtRazaSocial->Text(), "NOVA PENDENTE");
  EXPECT_TRUE(EditButtons(false));
  EXPECT_EQ(Count("cadempresa"), 2);
  EXPECT_TRUE(boxes.shown.empty());
}

class LogoTest : public BranchWindowTest {
 protected:
  void SetUp() override {
    BranchWindowTest::SetUp();
    // The base SetUp skipped the test when no server was found, leaving conexao_ empty.
    if (!conexao_) return;
    // The trailing slash matters: the copied file is expected at photos_ followed directly by the
    // file name.
    photos_ = scratch_ + "/fotos/";
    std::filesystem::create_directories(photos_);
    std::filesystem::create_directories(scratch_ + "/origem");
    source_ = QString::fromStdString(scratch_ + "/origem/logo.bmp");
    // A small red BMP for the dialog to answer with.
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    ASSERT_TRUE(picture.save(source_, "BMP"));
    // The schema's parameter row, code 0, is pointed at the scratch photo folder.
    db_->ExecuteSQL("UPDATE cadparametos SET fotos = '" + photos_ + "' WHERE codempresa = 0");
  }
  std::string photos_;
  QString source_;
};

TEST_F(LogoTest, ChosenBitmapIsCopiedShownAndStoredOnSave) {
  TRecordingMessageBoxes boxes;
  TScriptedFileDialogs dialogs;
  TfrmPrincipal& w = Open();
  Click(w.btnNovo);
  FillAll("com logo");
  dialogs.answer = source_;
  Click(w.btnImagem);
  // The filter is in description|pattern form.
  EXPECT_EQ(dialogs.lastFilter, "Bitmaps (*.bmp)|*.bmp");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text.toStdString();
  EXPECT_TRUE(std::filesystem::exists(photos_ + "logo.bmp"));
  EXPECT_FALSE(w.Image1->Picture().isNull());
  Click(w.btnSalvar);
  // Only the file name is stored, not the folder.
  EXPECT_EQ(Scalar("SELECT logotipo FROM cadempresa"), "logo.bmp");

  // A second branch choosing the same file: the destination exists, the message is shown and
  // the file there is used.
  Click(w.btnNovo);
  EXPECT_TRUE(w.Image1->Picture().isNull());  // never another branch's logo
  FillAll("outra");
  // The dialog still answers with the same source file, whose copy already exists.
  Click(w.btnImagem);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Esta foto já existe.");
  EXPECT_EQ(boxes.shown[0].caption, "Atenção!");
  EXPECT_EQ(boxes.shown[0].icon, TMsgIcon::Error);
  // The existing copy's name still goes into the new branch.
  EXPECT_EQ(w.tblEmpresa.FieldByName("logotipo").AsString(), "logo.bmp");
  EXPECT_FALSE(w.Image1->Picture().isNull());

  // Cancelled dialog: nothing changes.
  boxes.shown.clear();
  // An empty answer makes the scripted dialog report a cancel.
  dialogs.answer.clear();
  Click(w.btnImagem);
  EXPECT_TRUE(boxes.shown.empty());
  Click(w.btnCancelar);
}

TEST_F(LogoTest, MissingPhotoFolderIsReportedWithItsCauseAndChangesNothing) {
  // The photo folder now names a folder that does not exist.
  db_->ExecuteSQL("UPDATE cadparametos SET fotos = '" + scratch_ + "/nao-existe/' WHERE codempresa = 0");
  TRecordingMessageBoxes boxes;
  TScriptedFileDialogs dialogs;
  TfrmPrincipal& w = Open();
  Click(w.btnNovo);
  dialogs.answer = source_;
  Click(w.btnImagem);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].icon, TMsgIcon::Error);
  EXPECT_NE(boxes.shown[0].text, "Esta foto já existe.");
  EXPECT_TRUE(boxes.shown[0].text.contains("nao-existe")) << boxes.shown[0].text.toStdString();
  EXPECT_EQ(w.tblEmpresa.FieldByName("logotipo").AsString(), "");
  EXPECT_TRUE(w.Image1->Picture().isNull());
}

}  // namespace

namespace {

// Not a check: with APP_WINDOWS_SCREENSHOTS set to a folder, the two windows are drawn with a
// few branches and saved there as PNG pictures (the README's).
TEST_F(BranchWindowTest, Screenshots) {
  const char* folder = std::getenv("APP_WINDOWS_SCREENSHOTS");
  // Unset, the test is skipped so normal runs save nothing.
  if (!folder) GTEST_SKIP() << "APP_WINDOWS_SCREENSHOTS not set";
  db_->ExecuteSQL(
      "INSERT INTO cadempresa (razaosocial, fantasia, cnpj, ie, endereco, numero, bairro, cidade, uf, cep,"
      " telefone, email, apelido) VALUES "
      "('COMERCIAL LUMEIRA LTDA', 'LUMEIRA CENTRO', '11.222.333/0001-81', '06.123456-7', 'RUA BARAO DO RIO BRANCO',"
      " '1200', 'CENTRO', 'FORTALEZA', 'CE', '60.025-061', '(85)3226-1000', 'centro@lumeira.com.br', 'CENTRO'),"
      "('COMERCIAL LUMEIRA LTDA', 'LUMEIRA ALDEOTA', '11.222.333/0002-62', '06.123457-5', 'AV. SANTOS DUMONT',"
      " '2500', 'ALDEOTA', 'FORTALEZA', 'CE', '60.150-161', '(85)3244-2000', 'aldeota@lumeira.com.br', 'ALDEOTA'),"
      "('COMERCIAL LUMEIRA LTDA', 'LUMEIRA SOBRAL', '11.222.333/0003-43', '06.123458-3', 'RUA CEL. JOSE SABOIA',"
      " '88', 'CENTRO', 'SOBRAL', 'CE', '62.010-830', '(88)3611-3000', 'sobral@lumeira.com.br', 'SOBRAL')");
  {
    // The login window lives in its own block, so it is destroyed before the branch window opens.
    TfrmLogin login(*conexao_);
    ShowActive(login);
    QTest::keyClicks(login.ValorNome, "admin");
    QTest::keyClicks(login.ValorSenha, "4682");
    ASSERT_TRUE(login.grab().save(QString::fromLocal8Bit(folder) + "/login.png"));
  }
  TfrmPrincipal& w = Open();
  ASSERT_TRUE(w.grab().save(QString::fromLocal8Bit(folder) + "/filiais-detalhes.png"));
  w.pgcPaginas->SetActivePageIndex(1);
  // Processing events lets the list page paint before it is grabbed.
  QApplication::processEvents();
  ASSERT_TRUE(w.grab().save(QString::fromLocal8Bit(folder) + "/filiais-listagem.png"));
}

}  // namespace
