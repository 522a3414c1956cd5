/*
 * Runs the modal branch window over the cadempresa table. Its toolbar moves the table between
 * browse, insert and edit, its detail page holds boxes bound to the table through dsEmpresa, and
 * its list page holds the search query qryLista, which is rebuilt on each change. The constructor
 * configures the datasets before building the controls that bind to them, and calls FormCreate
 * last; FormCreate connects, opens the list and then opens the table. Alterar and a grid
 * double-click look up the list's current codempresa in the table, and Salvar posts the row before
 * copying the template parameters for it.
 */
#include "app/branch_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QShowEvent>

#include <filesystem>
#include <system_error>

#include "app/branch_statements.h"
#include "app/conexao.h"
#include "app/login_window.h"
#include "app/error_report.h"
#include "mysql/engine/native_connect.h"
#include "platform/db_errors.h"
#include "widgets/ansi_edge.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

// Starts as nullptr; nothing in this file assigns it.
TfrmPrincipal* frmPrincipal = nullptr;

namespace {

// The designed fields of the branch table that carry an edit mask or a display label.
struct TFieldDesign {
  const char* name;
  const char* mask;
  const char* label;
};
constexpr const char* kPhoneMask = "!\\(99\\)0000-0000;1;_";
constexpr const char* kCpfMask = "000.000.000-00;1;_";
constexpr const char* kCnpjMask = "00.000.000/0000-00;1;_";
constexpr const char* kCepMask = "00.000-000;1;_";
// DesignFields applies these each time tblEmpresa opens. Names that are not in the table are
// skipped, and a nullptr mask or label leaves that property as it is.
const TFieldDesign kFieldDesigns[] = {
    {"cnpj", kCnpjMask, nullptr},          {"dtconstituicao", "!99/99/0000;1;_", nullptr},
    {"cep", kCepMask, nullptr},            {"telefone", kPhoneMask, nullptr},
    {"telefone2", kPhoneMask, nullptr},    {"fax", kPhoneMask, nullptr},
    {"cpfsocio1", kCpfMask, nullptr},      {"telsocio1", kPhoneMask, nullptr},
    {"celsocio1", kPhoneMask, nullptr},    {"cpfsocio2", kCpfMask, nullptr},
    {"telsocio2", kPhoneMask, nullptr},    {"celsocio2", kPhoneMask, nullptr},
    {"cpfcont", kCpfMask, nullptr},        {"telcont", kPhoneMask, nullptr},
    {"celcont", kPhoneMask, nullptr},      {"cnpjcont", kCnpjMask, nullptr},
    {"faxcont", kPhoneMask, nullptr},      {"cepcont", kCepMask, nullptr},
    {"ie_subst_tributaria", nullptr, "Inscri\xE7\xE3o Sibst. Tribut\xE1ria"},
    {"numero", nullptr, "N\xFAmero"},      {"complemento", nullptr, "Complemento:"},
    {"codpais", nullptr, "C\xF3" "d. Pa\xEDs:"},
};

// The detail page's boxes, in creation (and tab) order.
struct TBoxDesign {
  const char* label;
  const char* field;
  // Pixel position and width of the box on the detail page. BuildDetailPage places the caption 15
  // pixels above top and makes every box 21 pixels high.
  int left, top, width;
  TEditCharCase charCase;
};
// Order matters: BuildDetailPage names the boxes by position (row 0 is edtCnpj, row 20 is
// edtApelido), so inserting a row shifts every later name. VerificaCamposVazios also requires
// every box made from this list to be filled.
const TBoxDesign kBoxDesigns[] = {
    {"CNPJ:", "cnpj", 6, 27, 121, TEditCharCase::Normal},
    {"Incrição Estadual:", "ie", 151, 27, 155, TEditCharCase::Normal},
    {"SUFRAMA:", "suframa", 330, 27, 134, TEditCharCase::Normal},
    {"Inscrição Municipal:", "ie_municipal", 489, 27, 147, TEditCharCase::Normal},
    {"Razão Social:", "razaosocial", 6, 62, 630, TEditCharCase::UpperCase},
    {"Nome Fantasia:", "fantasia", 6, 101, 630, TEditCharCase::UpperCase},
    {"Endereço:", "endereco", 6, 140, 483, TEditCharCase::UpperCase},
    {"Número", "numero", 496, 140, 140, TEditCharCase::UpperCase},
    {"Complemento:", "complemento", 6, 180, 630, TEditCharCase::UpperCase},
    {"Bairro:", "bairro", 6, 221, 265, TEditCharCase::UpperCase},
    {"Cidade:", "cidade", 349, 221, 240, TEditCharCase::UpperCase},
    {"UF", "uf", 614, 221, 22, TEditCharCase::UpperCase},
    {"Fax:", "fax", 521, 257, 115, TEditCharCase::Normal},
    {"Telefone2 :", "telefone2", 349, 257, 115, TEditCharCase::Normal},
    {"Telefone:", "telefone", 177, 257, 115, TEditCharCase::Normal},
    {"CEP:", "cep", 6, 257, 120, TEditCharCase::Normal},
    {"E-mail:", "email", 6, 295, 458, TEditCharCase::LowerCase},
    {"Mensagem OS:", "mensagem", 6, 337, 458, TEditCharCase::UpperCase},
    {"CNAE", "CNAE", 3, 384, 95, TEditCharCase::Normal},
    {"Inscrição Sibst. Tributária", "ie_subst_tributaria", 114, 384, 186, TEditCharCase::Normal},
    {"Apelido:", "apelido", 330, 383, 121, TEditCharCase::Normal},
};

// Any character with code 32 or below counts as blank. So an empty text, or one made only of
// spaces and tabs, is blank, while a single letter is not.
bool IsBlank(const QString& text) {
  for (QChar c : text)
    if (c.unicode() > 32) return false;
  return true;
}

TBitButton* ToolButton(QWidget* parent, const QString& caption, const QString& glyph, int left) {
  auto* button = new TBitButton(caption, parent);
  // Every toolbar button is 94 by 35 pixels, set 3 pixels down inside the 41-pixel panel; only the
  // left edge differs.
  button->setGeometry(left, 3, 94, 35);
  button->SetGlyph(glyph);
  return button;
}

}  // namespace

TfrmPrincipal::TfrmPrincipal(TConexao& conexao, QWidget* owner) : QDialog(owner), conexao_(conexao) {
  setWindowTitle(QString::fromUtf8(kApplicationTitle.data(), int(kApplicationTitle.size())));
  setFont(WindowFont(11));
  resize(647, 531);
  setModal(true);

  tblEmpresa.Name = "tblEmpresa";
  tblEmpresa.SetDatabase(&conexao_.mySQLDatabase1);
  tblEmpresa.SetTableName("cadempresa");
  tblEmpresa.SetAutoRefresh(true);
  // The hook runs on every open, so masks and labels are applied again to the fields the table
  // creates.
  tblEmpresa.AfterOpen = [this](TDataSet& table) { DesignFields(table); };
  dsEmpresa.Name = "dsEmpresa";
  dsEmpresa.SetDataSet(&tblEmpresa);
  qryLista.Name = "qryLista";
  qryLista.SetDatabase(&conexao_.mySQLDatabase1);
  // The statement is built with the search text in it: nothing of it is a comment or a
  // parameter, whatever the component's lexer, which knows only backslash escapes, takes for one.
  qryLista.SetProcessComments(0);
  qryLista.ParamCheck = false;
  // Only a placeholder: FormCreate's first search replaces it before the list is opened.
  qryLista.SQL().Add("select * from cadempresa");
  qryLista.AfterOpen = [](TDataSet& list) {
    const std::pair<const char*, const char*> labels[] = {
        {"codempresa", "C\xF3" "digo"}, {"apelido", "Apelido"}, {"cnpj", "CNPJ"},
        {"razaosocial", "Raz\xE3o Social"}, {"fantasia", "Fantasia"}};
    // Fields missing from the list's result are skipped.
    for (const auto& [name, label] : labels)
      if (TField* f = list.FindField(name)) f->SetDisplayLabel(label);
  };
  dsLista.Name = "dsLista";
  dsLista.SetDataSet(&qryLista);
  qryEU.Name = "qryEU";
  qryEU.SetDatabase(&conexao_.mySQLDatabase1);
  qryParametros.Name = "qryParametros";
  qryParametros.SetDatabase(&conexao_.mySQLDatabase1);
  // The template row (the lowest code) supplies the photo folder; the other rows are the
  // branches' own and are not read.
  qryParametros.SQL().Add(
      "select * from cadparametos where codempresa = (select min(codempresa) from cadparametos) limit 1");
  vlCNPJ.SetTipoDocto(TValTipoDocto::docCNPJ);
  // Used only by edtCnpjExit, which passes it the CNPJ box's text.
  vlCNPJ.SetIgnorarChar("./-");

  BuildToolbar();
  pgcPaginas = new TPageControl(this);
  // The pages fill the window below the 41-pixel toolbar.
  pgcPaginas->setGeometry(0, 41, 647, 531 - 41);
  pgcPaginas->setMovable(false);
  // Page 0 is Detalhes, the page that each SetActivePageIndex(0) call in this file brings forward.
  pageDetalhes = pgcPaginas->AddPage(QStringLiteral("Detalhes"));
  pageLista = pgcPaginas->AddPage(QStringLiteral("Listagem"));
  BuildDetailPage();
  BuildListPage();
  pgcPaginas->SetActivePageIndex(0);

  Terminate = [this] {
    // Set first, so that a close event arriving afterwards does not run Sair again through
    // closeEvent.
    closing_ = true;
    if (TApplication* app = TApplication::Instance()) app->Terminate();
    done(0);
  };
  // Installed on the whole application, so key presses meant for any child widget reach
  // eventFilter before they reach that widget.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);

  // Called last, once every control exists, because it reads the radio group and search box and
  // fills the boxes.
  FormCreate();
}

TfrmPrincipal::~TfrmPrincipal() {
  // Removed first, so no event is routed to this window while it is being torn down.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  // The controls go before the datasets they show.
  delete pgcPaginas;
  pgcPaginas = nullptr;
  qryLista.Close();
  tblEmpresa.Close();
  qryEU.Close();
  qryParametros.Close();
}

void TfrmPrincipal::BuildToolbar() {
  pnlBotoes = new TGradientPanel(this);
  pnlBotoes->setGeometry(0, 0, 647, 41);
  pnlBotoes->SetColors(QColor(255, 255, 255), QColor(200, 212, 228));
  btnNovo = ToolButton(pnlBotoes, QStringLiteral("&Novo"), QStringLiteral("novo"), 7);
  btnAlterar = ToolButton(pnlBotoes, QStringLiteral("&Editar"), QStringLiteral("editar"), 107);
  btnSalvar = ToolButton(pnlBotoes, QStringLiteral("&Salvar"), QStringLiteral("salvar"), 207);
  btnCancelar = ToolButton(pnlBotoes, QStringLiteral("&Cancelar"), QStringLiteral("cancelar"), 307);
  btnExcluir = ToolButton(pnlBotoes, QStringLiteral("E&xcluir"), QStringLiteral("excluir"), 407);
  btnSair = ToolButton(pnlBotoes, QStringLiteral("Sai&r [ESC]"), QStringLiteral("sair"), 550);
  // The window starts in the same browse state that BotoesNavegacao sets.
  btnSalvar->setEnabled(false);
  btnCancelar->setEnabled(false);
  btnExcluir->setEnabled(false);
  // Each click is wrapped in RunEventHandler, the same wrapper FormCreate uses. An error thrown by
  // the handler, such as the one rethrown from btnSalvarClick, goes through the wrapper instead of
  // escaping the click.
  btnNovo->OnClick = [this] { RunEventHandler([this] { btnNovoClick(); }); };
  btnAlterar->OnClick = [this] { RunEventHandler([this] { btnAlterarClick(); }); };
  btnSalvar->OnClick = [this] { RunEventHandler([this] { btnSalvarClick(); }); };
  btnCancelar->OnClick = [this] { RunEventHandler([this] { btnCancelarClick(); }); };
  btnExcluir->OnClick = [this] { RunEventHandler([this] { btnExcluirClick(); }); };
  // Sair calls Terminate directly, without the wrapper.
  btnSair->OnClick = [this] { btnSairClick(); };
}

void TfrmPrincipal::BuildDetailPage() {
  std::vector<TDBEdit*> boxes;
  for (const TBoxDesign& d : kBoxDesigns) {
    auto* label = new QLabel(QString::fromUtf8(d.label), pageDetalhes);
    label->move(d.left, d.top - 15);
    auto* box = new TDBEdit(pageDetalhes);
    box->setObjectName(QString::fromLatin1(d.field));
    box->setGeometry(d.left, d.top, d.width, 21);
    box->SetCharCase(d.charCase);
    box->SetDataSource(&dsEmpresa);
    box->SetDataField(d.field);
    boxes.push_back(box);
  }
  // Kept in creation order for VerificaCamposVazios.
  BoundBoxes = boxes;
  edtCnpj = boxes[0], edtInscricao = boxes[1], edtSuframa = boxes[2], edtMunicipal = boxes[3];
  edtRazaSocial = boxes[4], edtNomeFantasia = boxes[5], edtEndereco = boxes[6], edtNum = boxes[7];
  edtCompl = boxes[8], edtBairro = boxes[9], edtCidade = boxes[10], edtUf = boxes[11], edtFax = boxes[12];
  edtTel2 = boxes[13], edtTel1 = boxes[14], edtCep = boxes[15], edtEmail = boxes[16], edtMensagem = boxes[17];
  edtCNAE = boxes[18], DBEdit5 = boxes[19], edtApelido = boxes[20];
  edtMensagem->SetHint(QStringLiteral("Esta mensagem devertá conter até 50 caracteres"));
  // These start disabled; HabilitaCampos later switches them together with every other box.
  edtNomeFantasia->setEnabled(false);
  edtMensagem->setEnabled(false);
  edtCNAE->setEnabled(false);
  // Leaving the CNPJ box runs the check that writes to lblCnpjAviso.
  edtCnpj->OnExit = [this] { RunEventHandler([this] { edtCnpjExit(); }); };

  lblCnpjAviso = new QLabel(pageDetalhes);
  lblCnpjAviso->setGeometry(40, 10, 108, 15);
  lblCnpjAviso->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));

  btnImagem = new TBitButton(QStringLiteral("Procurar Imagem"), pageDetalhes);
  btnImagem->setGeometry(401, 413, 121, 30);
  btnImagem->setFlat(true);
  btnImagem->SetGlyphs(ToolkitIcon(QStringLiteral("imagem"), 16), ToolkitIcon(QStringLiteral("imagem"), 16));
  // Only HabilitaCampos(true) enables it, so a logo can be picked only while a branch is new or
  // being edited.
  btnImagem->setEnabled(false);
  btnImagem->OnClick = [this] { RunEventHandler([this] { btnImagemClick(); }); };
  auto* logoLabel = new QLabel(QStringLiteral("Logo Marca"), pageDetalhes);
  logoLabel->move(528, 312);
  Image1 = new TImage(pageDetalhes);
  Image1->setGeometry(528, 330, 105, 105);
  Image1->SetStretch(true);
  Image1->setFrameShape(QFrame::Box);
}

void TfrmPrincipal::BuildListPage() {
  Label14 = new QLabel(QStringLiteral("Pesquisar:"), pageLista);
  Label14->move(13, 4);
  edtPesquisa = new TEdit(pageLista);
  edtPesquisa->setGeometry(8, 22, 321, 21);
  edtPesquisa->SetCharCase(TEditCharCase::UpperCase);
  rgFIltro = new TRadioGroup(pageLista);
  rgFIltro->setGeometry(335, 9, 281, 39);
  rgFIltro->setTitle(QStringLiteral("Filtrar por:"));
  rgFIltro->SetColumns(3);
  rgFIltro->SetItems({QStringLiteral("Razão Social"), QStringLiteral("CNPJ"), QStringLiteral("Apelido")});
  // Apelido, the same column that ListFilterColumn falls back to.
  rgFIltro->SetItemIndex(2);
  DBGrid1 = new TDBGrid(pageLista);
  DBGrid1->setGeometry(2, 54, 641, 406);
  DBGrid1->SetTitleFont(WindowFont(11));
  DBGrid1->SetColumns({{"codempresa", QStringLiteral("Código"), 62},
                       {"apelido", QStringLiteral("Apelido"), 150},
                       {"cnpj", QStringLiteral("CNPJ"), -1},
                       {"razaosocial", QStringLiteral("Razão Social"), -1},
                       {"fantasia", QStringLiteral("Fantasia"), -1}});
  DBGrid1->SetDataSource(&dsLista);
  // Tab order runs from the grid to the search box to the radio group.
  setTabOrder(DBGrid1, edtPesquisa);
  setTabOrder(edtPesquisa, rgFIltro);
  // Every change of the text reruns the search.
  edtPesquisa->OnChange = [this] { RunEventHandler([this] { edtPesquisaChange(); }); };
  rgFIltro->OnClick = [this] { RunEventHandler([this] { rgFIltroClick(); }); };
  DBGrid1->OnDblClick = [this] { RunEventHandler([this] { DBGrid1DblClick(); }); };
}

void TfrmPrincipal::DesignFields(TDataSet& table) {
  for (const TFieldDesign& d : kFieldDesigns) {
    TField* field = table.FindField(d.name);
    if (!field) continue;
    if (d.mask) field->EditMask = d.mask;
    if (d.label) field->SetDisplayLabel(d.label);
  }
}

void TfrmPrincipal::FormCreate() {
  RunEventHandler([this] {
    conexao_.BranchWindowLookup();
    edtPesquisaChange();
    // The list opens before the table. With the empty search it holds every branch whose apelido
    // is not NULL.
    tblEmpresa.Open();
    // The boxes take their masks from the fields, which get them as the table opens.
    dsEmpresa.SetEnabled(false);
    dsEmpresa.SetEnabled(true);
    // All boxes and the logo button start disabled, matching the browse state.
    HabilitaCampos(false);
    ShowCurrentLogo();
  });
}

// --- Toolbar states ---

void TfrmPrincipal::HabilitaCampos(bool enable) {
  // Every bound box plus the logo button, so one call switches the whole detail page between
  // read-only and editable.
  for (QWidget* w : std::initializer_list<QWidget*>{edtApelido, edtCnpj, edtInscricao, edtRazaSocial, edtEndereco,
                                                    edtBairro, edtCidade, edtCep, edtUf, edtTel1, edtTel2, edtFax,
                                                    edtCNAE, edtEmail, edtMensagem, edtNomeFantasia, edtMunicipal,
                                                    edtSuframa, edtCompl, DBEdit5, edtNum, btnImagem})
    w->setEnabled(enable);
}

void TfrmPrincipal::BotoesNavegacao() {
  btnNovo->setEnabled(true);
  btnAlterar->setEnabled(true);
  btnCancelar->setEnabled(false);
  btnSalvar->setEnabled(false);
  btnExcluir->setEnabled(false);
}

void TfrmPrincipal::BotoesEdicao() {
  // Excluir stays off here. btnAlterarClick turns it back on, so a branch can be deleted from
  // Editar but not from Novo.
  btnNovo->setEnabled(false);
  btnAlterar->setEnabled(false);
  btnCancelar->setEnabled(true);
  btnSalvar->setEnabled(true);
  btnExcluir->setEnabled(false);
}

bool TfrmPrincipal::VerificaCamposVazios() {
  bool blank = false;
  for (TDBEdit* box : BoundBoxes) {
    // Every box is checked, not only the first blank one: with two blank boxes, both turn yellow
    // and the message appears once.
    if (IsBlank(box->Text())) {
      box->SetColor(QColor(255, 255, 0));
      blank = true;
    }
  }
  if (blank)
    MessageBox(QStringLiteral("Antes de continuar preencha os campos vazios"), QStringLiteral("Atenção!"),
               TMsgIcon::Exclamation, TMsgButtons::Ok);
  return !blank;
}

// True only while the table holds an unsaved new or edited row.
bool TfrmPrincipal::Editing() const { return tblEmpresa.State() == dsInsert || tblEmpresa.State() == dsEdit; }

// --- Toolbar ---

void TfrmPrincipal::btnNovoClick() {
  // The details page comes forward first, so the new empty row is what the user sees.
  pgcPaginas->SetActivePageIndex(0);
  HabilitaCampos(true);
  tblEmpresa.Insert();
  BotoesEdicao();
  // On insert the new row's logotipo is read, which clears the previous branch's picture.
  ShowCurrentLogo();
}

void TfrmPrincipal::btnAlterarClick() {
  std::int32_t code = 0;
  // The code is 0 when the list is not open; otherwise the list's current row decides which branch
  // is edited.
  if (qryLista.Active()) code = qryLista.FieldByName("codempresa").AsInteger();
  tblEmpresa.Locate("codempresa", TVariant(code), {});
  pgcPaginas->SetActivePageIndex(0);
  BotoesEdicao();
  btnExcluir->setEnabled(true);
  HabilitaCampos(true);
  tblEmpresa.Edit();
  ShowCurrentLogo();
}

void TfrmPrincipal::btnSalvarClick() {
  // A blank box stops the save before anything is posted.
  if (!VerificaCamposVazios()) return;
  tblEmpresa.Post();
  try {
    // Runs after Post, so it reads the codempresa of the stored row. A code that fails
    // ParameterCopyStatement's check throws here.
    CopiaParametros();
  } catch (...) {
    // The branch row is stored: the window goes back to Browse before the error is told.
    BotoesNavegacao();
    HabilitaCampos(false);
    throw;
  }
  BotoesNavegacao();
  HabilitaCampos(false);
  // The list is refreshed so that a new or changed branch shows in it.
  if (qryLista.Active()) qryLista.Refresh();
}

void TfrmPrincipal::btnCancelarClick() {
  HabilitaCampos(false);
  BotoesNavegacao();
  tblEmpresa.Cancel();
  ShowCurrentLogo();
}

void TfrmPrincipal::btnExcluirClick() {
  if (MessageBox(QStringLiteral("Tem certeza que deseja excluir esta filial?"), QStringLiteral("Atenção!"),
                 TMsgIcon::Question, TMsgButtons::YesNo) != TModalResult::Yes)
    return;
  // Reached only on Yes; any other answer leaves the row untouched.
  tblEmpresa.Delete();
  BotoesNavegacao();
  HabilitaCampos(false);
  // Shows the logo of whichever row is current after the delete, or none.
  ShowCurrentLogo();
}

void TfrmPrincipal::btnSairClick() {
  // Does nothing when Terminate is empty.
  if (Terminate) Terminate();
}

void TfrmPrincipal::showEvent(QShowEvent* event) {
  // Only a show requested by the program centers the window; a spontaneous show from the window
  // system keeps its place.
  if (!event->spontaneous()) CenterOnDesktop(*this);
  QDialog::showEvent(event);
}

void TfrmPrincipal::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
  // Without this flag, a close that came from Terminate would run Sair a second time.
  if (!closing_) btnSairClick();
}

bool TfrmPrincipal::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Esc in any widget whose top-level window is this dialog runs Sair and is consumed, so
    // QDialog's own Esc handling never receives it.
    btnSairClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmPrincipal::edtCnpjExit() {
  vlCNPJ.SetDocumento(QStringToAnsi(edtCnpj->Text()));
  // A CNPJ left empty is not checked; any other invalid one is told beside the box and
  // holds nothing up.
  if (vlCNPJ.NormalizaDocumento(vlCNPJ.Documento()).empty() || vlCNPJ.Validar()) {
    lblCnpjAviso->clear();
    return;
  }
  // Shows the validator's last error text, repeated as a tooltip because the label is only 108
  // pixels wide.
  lblCnpjAviso->setText(AnsiToQString(vlCNPJ.UltimoErro()));
  lblCnpjAviso->setToolTip(lblCnpjAviso->text());
}

// --- List and search ---

void TfrmPrincipal::edtPesquisaChange() {
  bool backslashes = true;
  // Without a connection handle, the server's default backslash mode is assumed.
  if (TNativeConnect* handle = conexao_.mySQLDatabase1.ConnectionHandle())
    backslashes = handle->EscapeMode() == TEscapeMode::Backslashes;
  // The query is closed before its text changes, then reopened with the new statement.
  qryLista.Close();
  qryLista.SQL().Clear();
  // The radio item picks the column; an ItemIndex of -1 falls back to apelido.
  qryLista.SQL().Add(ListStatement(rgFIltro->ItemIndex(), QStringToAnsi(edtPesquisa->Text()), backslashes));
  qryLista.Open();
}

void TfrmPrincipal::rgFIltroClick() { edtPesquisaChange(); }

void TfrmPrincipal::DBGrid1DblClick() {
  // A pending new or edited branch is never moved away from behind the user's back.
  if (!Editing()) {
    std::int32_t code = 0;
    // The code is 0 when the list is closed or empty.
    if (qryLista.Active() && !qryLista.IsEmpty()) code = qryLista.FieldByName("codempresa").AsInteger();
    if (tblEmpresa.Active()) tblEmpresa.Locate("codempresa", TVariant(code), {});
    ShowCurrentLogo();
  }
  // The details page is shown even while editing. Alterar is re-enabled only outside editing,
  // because BotoesEdicao turned it off.
  pgcPaginas->SetActivePageIndex(0);
  if (!Editing()) btnAlterar->setEnabled(true);
}

// --- Parameters and logo ---

void TfrmPrincipal::CopiaParametros() {
  qryEU.Close();
  qryEU.SQL().Clear();
  // The code is read as text, so ParameterCopyStatement's check applies to exactly the value the
  // table holds.
  qryEU.SQL().Add(ParameterCopyStatement(tblEmpresa.FieldByName("codempresa").AsString()));
  qryEU.RunStatement();
}

std::string TfrmPrincipal::PhotoPrefix() {
  qryParametros.Close();
  // Reopened on every call, so a changed photo folder in the template row is read fresh; it is
  // closed again afterwards.
  qryParametros.Open();
  // An empty cadparametos gives an empty prefix. The prefix is joined with no separator: fotos
  // C:/fotos/ and logotipo f1.bmp give C:/fotos/f1.bmp, so the folder value must end with one.
  std::string prefix = qryParametros.IsEmpty() ? std::string() : qryParametros.FieldByName("fotos").AsString();
  qryParametros.Close();
  return prefix;
}

void TfrmPrincipal::ShowCurrentLogo() {
  // The current branch's logo or nothing: never the picture of a branch shown before.
  std::string name;
  // logotipo is read only when the table is open and either has a row or is inserting one.
  if (tblEmpresa.Active() && (!tblEmpresa.IsEmpty() || tblEmpresa.State() == dsInsert))
    name = tblEmpresa.FieldByName("logotipo").AsString();
  const QString path = name.empty() ? QString() : AnsiToQString(PhotoPrefix() + name);
  // A name that leads to no regular file clears the picture.
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    Image1->SetPicture(QPixmap());
    return;
  }
  try {
    Image1->LoadFromFile(path);
  } catch (const EInvalidGraphic&) {
    Image1->SetPicture(QPixmap());
  }
}

void TfrmPrincipal::btnImagemClick() {
  TOpenDialogRequest request;
  // Only bitmaps are offered.
  request.filter = QStringLiteral("Bitmaps (*.bmp)|*.bmp");
  request.fileName.clear();
  // A cancelled dialog changes nothing.
  if (!FileDialogs().OpenPicture(request)) return;
  namespace fs = std::filesystem;
  const QFileInfo chosen(request.fileName);
  if (!chosen.isFile())
    throw std::runtime_error("A foto " + QStringToAnsi(request.fileName) + " n\xE3o foi encontrada.");
  const QString name = chosen.fileName();
  const QString destination = AnsiToQString(PhotoPrefix()) + name;
  std::error_code ec;
  const fs::path to(QFile::encodeName(destination).toStdString());
  // symlink_status also counts a link at the destination as existing. An existing file of that
  // name is not overwritten, but the branch still takes that name below.
  if (fs::exists(fs::symlink_status(to, ec))) {
    MessageBox(QStringLiteral("Esta foto já existe."), QStringLiteral("Atenção!"), TMsgIcon::Error, TMsgButtons::Ok);
  } else {
    // Any other failure is told with its cause and changes nothing.
    const fs::path from(QFile::encodeName(chosen.absoluteFilePath()).toStdString());
    // Copying without options fails if the destination has appeared in the meantime, and ec
    // carries the cause.
    if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec)
      throw std::runtime_error("N\xE3o foi poss\xEDvel copiar a foto para " + QStringToAnsi(destination) + ": " +
                               ec.message());
  }
  // Sets the field on the row being edited; the button is enabled only while the table is in
  // insert or edit.
  tblEmpresa.FieldByName("logotipo").SetAsString(QStringToAnsi(name));
  Image1->LoadFromFile(destination);
}
