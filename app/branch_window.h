// The branch window: the toolbar's state machine over the branch table (browse, new, editing),
// the detail page's bound boxes, the list and search page, the parameter copy that follows a
// save, and the branch logo.
#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>
#include <string>
#include <vector>

#include "mysql/components/mysql_query.h"
#include "mysql/components/mysql_table.h"
#include "platform/data/data_source.h"
#include "validation/validador.h"
#include "widgets/controls.h"
#include "widgets/db_edit.h"
#include "widgets/db_grid.h"
#include "widgets/edit.h"

class TConexao;

class TfrmPrincipal : public QDialog {
 public:
  // Runs FormCreate: an error there is reported and the rest of the creation steps skipped.
  TfrmPrincipal(TConexao& conexao, QWidget* owner = nullptr);
  ~TfrmPrincipal() override;

  void HabilitaCampos(bool enable);
  void BotoesNavegacao();
  void BotoesEdicao();
  // False (after the boxes were marked and the message shown) when a box is blank.
  bool VerificaCamposVazios();
  void CopiaParametros();

  void btnNovoClick();
  void btnAlterarClick();
  void btnSalvarClick();
  void btnCancelarClick();
  void btnExcluirClick();
  void btnSairClick();
  void btnImagemClick();
  void edtCnpjExit();
  void edtPesquisaChange();
  void rgFIltroClick();
  void DBGrid1DblClick();

  // The photo folder: the template parameter row's "fotos", used as a prefix.
  std::string PhotoPrefix();

  // Ends the program (Sair, Esc, close box); tests put their own.
  std::function<void()> Terminate;

  // --- Components ---
  TmySQLTable tblEmpresa;
  TDataSource dsEmpresa;
  TmySQLQuery qryLista;
  TDataSource dsLista;
  TmySQLQuery qryEU;
  TmySQLQuery qryParametros;
  TValidador vlCNPJ;

  // --- Controls ---
  TGradientPanel* pnlBotoes;
  TBitButton *btnNovo, *btnAlterar, *btnSalvar, *btnCancelar, *btnExcluir, *btnSair;
  TPageControl* pgcPaginas;
  QWidget *pageDetalhes, *pageLista;
  TDBEdit *edtCnpj, *edtInscricao, *edtSuframa, *edtMunicipal, *edtRazaSocial, *edtNomeFantasia, *edtEndereco,
      *edtNum, *edtCompl, *edtBairro, *edtCidade, *edtUf, *edtFax, *edtTel2, *edtTel1, *edtCep, *edtEmail,
      *edtMensagem, *edtCNAE, *DBEdit5, *edtApelido;
  std::vector<TDBEdit*> BoundBoxes;  // creation order
  TBitButton* btnImagem;
  TImage* Image1;
  QLabel* lblCnpjAviso;  // the CNPJ check's message, beside the box
  QLabel* Label14;
  TEdit* edtPesquisa;
  TRadioGroup* rgFIltro;
  TDBGrid* DBGrid1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void BuildToolbar();
  void BuildDetailPage();
  void BuildListPage();
  void DesignFields(TDataSet& table);
  void ShowCurrentLogo();
  bool Editing() const;

  TConexao& conexao_;
  bool closing_ = false;
};

// The branch window while it is open (made by the login check), or nullptr.
extern TfrmPrincipal* frmPrincipal;
