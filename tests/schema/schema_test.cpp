// The program's database as scripts/schema writes it, loaded twice into a scratch database
// of the private server: the tables, their columns and types, the template parameter row,
// and the parameter copy the branch window runs after a save.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mysql/components/mysql_database.h"
#include "test_server.h"

namespace {

namespace fs = std::filesystem;

// Every SetUp drops this database and creates it again, so each test starts from the scripts
// alone; TearDown drops it.
constexpr const char* kScratch = "cf_schema_scratch";

// The parameter columns a saved branch gets copies of, in the order the copy names them.
const char* const kCopiedColumns[] = {
    "contacomissao", "contavale", "contaadmcartao", "contajurospagos", "contajurosrecebidos",
    "contadescontosconcedidos", "contaadiantfornec", "containadimplencia", "contcompramercadoria",
    "OpGerCarne", "permitevenderqqpreco", "qtdediasentregaservico", "contavendamerc",
    "bancorecebimentocartao", "moedadinheiro", "contaverbafornec", "moedaverba", "bancorecebeverbafornec",
    "maximanota", "minimanota", "percfrequencia", "mediabimestre", "mediaanual", "contamatricula",
    "contamensalidade", "fotos", "contadispensamensalidade", "diasdevlivro", "metamix", "metavolume",
    "moedacarne", "dataultmatricula", "numnota", "serienf", "fotosprod", "cfop_venda_dentro_estado",
    "impfiscal", "senhadesconto", "senhacancitem", "senhacancupom", "p1", "p2", "p3", "p4", "p5", "p6", "p7",
    "p8", "p9", "senhadesc", "senhacanitem", "senhacancu", "cfop_venda_fora_estado", "b1_inicio", "b1_fim",
    "b2_inicio", "b2_fim", "b3_inicio", "b3_fim", "b4_inicio", "b4_fim", "codcolegio", "perc_IOF",
    "vlcustoapolice", "versao_nfe", "ModelDocFiscal", "AmbienteProdNFe", "FormImpDANFE", "ProcesEmisNFe",
    "pericms_interno", "pericms_externo", "TipoPISCofins", "OperacaoPISCofins", "CodUFEmpresa", "LoteNFe",
    "DtDigBimestre1", "DtDigBimestre2", "DtDigBimestre3", "DtDigBimestre4", "QtCopias", "SeloFiscal",
    "BancoRecebimentoDuplicata", "ContaDespesaViagem", "CFOPDevInterno", "CFOPDevExterno",
    "ContaDespesaDiversa", "ContaDespesaValeViagem", "CFOPNotaNegociarDentro", "CFOPNotaNegociarFora",
    "codcli_empresa", "CFOPRetornoNotaNegociarDentro", "CFOPRetornoNotaNegociarFora", "codFornec_empresa",
    "CFOPNFConsolidada", "CodEmpresaFortes", "Num_Nfe", "CodCliConsumidor", "numformulario", "VlMora",
    "PercJuros", "ContaPagMershan", "ContaVendaContrato", "TipoPesqPedido", "MoedaContaCorrente",
    "codcontatroca", "CFOPConsertoDentro", "CFOPConsertoFora", "CFOPDevConsertoDentro", "CFOPDevConsertoFora",
    "CFOPSimplesRemessaDentro", "CFOPSimplesRemessaFora", "CFOPDevSimplesRemessaDentro",
    "CFOPDevSimplesRemessaFora", "CFOPGarantiaDentro", "CFOPGarantiaFora", "CFOPDevGarantiaDentro",
    "CFOPDevGarantiaFora", "CFOPBonificacaoDentro", "CFOPBonificacaoFora", "ClienteEspecial",
    "codLayoutVenda", "codLayoutServico", "vendacomissionada", "ImprimeNumNota", "ComissEspecial",
    "ComissFoto", "ComissVarejo", "ComissRevenda", "EspecieNF", "ObsFixaNF", "DirXMLNFe",
    "CaminhoCertificado", "SenhaCertificado", "NumeroSerieCeritificado", "IncluiEstoque", "VendeCliAtraso",
    "UsaLimCred", "VerEstoque", "UsaMontagemNova", "ControlaEstoque", "EnviaEmailCont", "EnviaEmailCliente",
    "VendaCeara", "CriticaDadosNFe", "UsaControlCheques", "GeraEstoque", "LancContReceberPedido",
    "MostraSite", "BaixaEstoqueVenda", "p10", "ContaEstornoCredito", "BaixaCHDeposito", "BaixaCHCustodia",
    "BaixaCHPagFornec", "BaixaCHEncerramento", "PercICMSSimples", "ContaAvaria", "ContaTransfNumerario",
    "suframa", "ImpCupom", "ImpMatricial", "ImpLaser", "VlVendaComsimidor", "indice", "PontoSangria",
    "UltBackup", "versao", "dtinstalacao", "vendaEmGrade", "EditarPDV", "UtilizarPontos", "teste", "teste2",
    "ContaCRM", "limiteMaxParaTroca", "PontosPorReais", "informaVendedoPDV", "validadePontos",
    "QtPontosMinParaTroca", "NossoNumero", "carga", "CodDAV", "UsernameEmail", "PasswordEmail", "PortaEmail",
    "SSLEmail", "HostEmail", "FaturaPedidoCxAberto", "BaixaCartEncerramento", "UsaFiltroNotasProfessor",
    "RevendaVeiculos", "PontosPorReal", "CodProdNFe", "PedFabril", "CodDepositoLoja", "EnviaEmailCaixa",
    "VlMulta", "AliqSimples", "ContaTransferencia", "ContaDemonstracao", "SMTPMail", "POPMail", "ImpRomaneio",
    "CaminhoEFD", "ImprCabecalho", "PercPis", "PercCofins", "Pedidos", "UsaMediasBimestrais", "CriticaCadCli",
    "CodEstabFortes", "AltPrecoUnitVenda", "VlMinimoAtacado", "PrecoTablet", "CodCliLider", "CodContFolha",
    "Vlpontos", "qtdiaspontos", "qtMinPontos", "vlpontostroca", "porcentmaxdesc", "usaprogramadepontos",
    "usapontosautomatico", "dtinicioprogpontos", "dirpdf", "qtdiasentrega",
};

// The statements of an SQL script: split at semicolons outside quotes and "--" comments.
std::vector<std::string> Statements(const std::string& script) {
  // Statements found so far; current collects the text of the one being read.
  std::vector<std::string> statements;
  std::string current;
  // Holds the quote character that opened the text being read, or 0 outside quotes; while it is
  // set, semicolons and "--" are plain text.
  char quote = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (quote) {
      current += c;
      // Inside quotes a backslash copies the next character too, so an escaped quote does not
      // close the text. A doubled quote closes and reopens it: in 'it''s' the second quote closes,
      // the third opens again and the fourth closes, so the text stays whole.
      if (c == '\\' && i + 1 < script.size()) {
        current += script[++i];
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '-' && script.compare(i, 3, "-- ") == 0) {
      // Only "--" followed by a space opens a comment, so "--x" stays text. i moves to the line
      // break and the loop's ++i steps past it, so the comment and its break are left out of
      // current; with no break, the comment runs to the end and reading stops.
      i = script.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == ';') {
      // Pieces made only of blanks are dropped, so ";;" or a script ending in ";\n" adds no empty
      // statement.
      if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements.push_back(current);
      current.clear();
    } else {
      if (c == '\'' || c == '"' || c == '`') quote = c;
      current += c;
    }
  }
  // The last statement is kept even when the script ends without a semicolon.
  if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements.push_back(current);
  return statements;
}

// Fixture that loads every .sql file of SCHEMA_DIR into the scratch database and answers checks by
// counting matching rows of information_schema.
class Schema : public testing::Test {
 protected:
  // Connects first to the server's own database to create the scratch one, then reconnects to the
  // scratch database, so unqualified table names in the scripts land there.
  void SetUp() override {
    server_ = testsupport::FindTestServer();
    // Without a server the test is skipped and server_ stays null, which TearDown checks.
    if (!server_) return testsupport::SkipWithoutTestServer();
    db_.SetHost(server_->host);
    db_.SetPort(static_cast<std::uint32_t>(server_->port));
    db_.SetUserName(server_->user);
    db_.SetUserPassword(server_->password);
    db_.SetDatabaseName(server_->database);
    db_.ExecuteSQL(std::string("DROP DATABASE IF EXISTS ") + kScratch);
    // latin1 is set as the default here; the last test checks that no column uses another
    // character set.
    db_.ExecuteSQL(std::string("CREATE DATABASE ") + kScratch + " DEFAULT CHARACTER SET latin1");
    db_.Disconnect();
    db_.SetDatabaseName(kScratch);
    db_.Connect();
    for (int round = 0; round < 2; ++round) {  // a second run must change nothing
      // directory_iterator gives files in no set order, so in both rounds the scripts run without
      // a fixed order among them.
      for (const auto& entry : fs::directory_iterator(SCHEMA_DIR)) {
        if (entry.path().extension() != ".sql") continue;
        // Binary mode reads the bytes as they are, with no line-ending translation.
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream script;
        script << file.rdbuf();
        for (const std::string& statement : Statements(script.str())) {
          // A statement that throws fails SetUp with its text in the message, and gtest then skips
          // the test body.
          ASSERT_NO_THROW(db_.ExecuteSQL(statement)) << statement;
        }
      }
    }
  }

  // Drops the scratch database only when a server was found and the connection is still open.
  void TearDown() override {
    if (server_ && db_.Connected()) db_.ExecuteSQL(std::string("DROP DATABASE IF EXISTS ") + kScratch);
  }

  // Rows of a SELECT.
  std::int64_t Count(const std::string& select) {
    // Runs the SELECT on the engine directly and returns its record count, or -1 when no cursor
    // came back. The steps use EXPECT rather than ASSERT, so a failing step is reported and
    // FreeStatement still runs.
    TmySQLEngine& engine = db_.Engine();
    TNativeDataSet* statement = nullptr;
    EXPECT_EQ(engine.AllocateStatement(db_.ConnectionHandle(), statement), engOK);
    EXPECT_EQ(engine.PrepareStatement(statement, select), engOK);
    TNativeDataSet* cursor = nullptr;
    EXPECT_EQ(engine.ExecuteStatement(statement, &cursor), engOK) << select << ": " << engine.LastError.LastErrorText;
    std::int64_t count = -1;
    if (cursor) {
      EXPECT_EQ(engine.GetRecordCount(cursor, count), engOK);
    }
    engine.FreeStatement(statement);
    return count;
  }

  // 1 when the table has the column (with that type, and length for text, when given).
  std::int64_t ColumnCount(const std::string& table, const std::string& column, const std::string& type = "",
                           int length = 0) {
    // Each given filter narrows the match: ColumnCount("cadempresa", "uf", "varchar", 2) adds
    // data_type = 'varchar' and character_maximum_length = 2, while an empty type or a length of 0
    // adds nothing. The result is 1 when the column matches and 0 when it does not.
    std::string select = std::string("SELECT 1 FROM information_schema.columns WHERE table_schema = '") + kScratch +
                         "' AND table_name = '" + table + "' AND column_name = '" + column + "'";
    if (!type.empty()) select += " AND data_type = '" + type + "'";
    if (length) select += " AND character_maximum_length = " + std::to_string(length);
    return Count(select);
  }

  // Counts every column of the table, so a column the expected lists lack makes the totals below
  // differ.
  std::int64_t ColumnsOf(const std::string& table) {
    return Count(std::string("SELECT 1 FROM information_schema.columns WHERE table_schema = '") + kScratch +
                 "' AND table_name = '" + table + "'");
  }

  // True only when the column is the primary key, has auto_increment and has type int, all on one
  // row.
  bool AutoIncrementKey(const std::string& table, const std::string& column) {
    return Count(std::string("SELECT 1 FROM information_schema.columns WHERE table_schema = '") + kScratch +
                 "' AND table_name = '" + table + "' AND column_name = '" + column +
                 "' AND column_key = 'PRI' AND extra LIKE '%auto_increment%' AND data_type = 'int'") == 1;
  }

  // Null when no server was found.
  const testsupport::TestServer* server_ = nullptr;
  TmySQLDatabase db_;
};

// One expected column: its information_schema data_type and, for text, its character length. A
// length of 0 leaves the length unchecked, as for date and int columns.
struct Column {
  const char* name;
  const char* type;
  int length;
};

TEST_F(Schema, TheBranchTableHasAColumnForEveryFieldOfTheBranchWindow) {
  const Column columns[] = {
      {"cnpj", "varchar", 20}, {"ie", "varchar", 25}, {"dtconstituicao", "date", 0}, {"razaosocial", "varchar", 50},
      {"fantasia", "varchar", 50}, {"endereco", "varchar", 50}, {"bairro", "varchar", 30}, {"cidade", "varchar", 30},
      {"uf", "varchar", 2}, {"cep", "varchar", 13}, {"telefone", "varchar", 15}, {"telefone2", "varchar", 15},
      {"fax", "varchar", 15}, {"email", "varchar", 200}, {"socio1", "varchar", 50}, {"enderecosocio1", "varchar", 50},
      {"bairrosocio1", "varchar", 30}, {"cidadesocio1", "varchar", 30}, {"cpfsocio1", "varchar", 15},
      {"identidadesocio1", "varchar", 20}, {"telsocio1", "varchar", 20}, {"celsocio1", "varchar", 20},
      {"ufsocio1", "varchar", 2}, {"socio2", "varchar", 50}, {"enderecosocio2", "varchar", 50},
      {"cidadesocio2", "varchar", 30}, {"bairrosocio2", "varchar", 30}, {"cpfsocio2", "varchar", 17},
      {"identidadesocio2", "varchar", 20}, {"telsocio2", "varchar", 20}, {"celsocio2", "varchar", 20},
      {"ufsocio2", "varchar", 2}, {"empresacont", "varchar", 50}, {"enderecocont", "varchar", 50},
      {"bairrocont", "varchar", 30}, {"cidadecont", "varchar", 30}, {"cpfcont", "varchar", 15},
      {"identidadecont", "varchar", 20}, {"telcont", "varchar", 20}, {"celcont", "varchar", 20},
      {"ufcont", "varchar", 2}, {"contador", "varchar", 50}, {"cnpjcont", "varchar", 20}, {"crccont", "varchar", 20},
      {"emailcont", "varchar", 50}, {"faxcont", "varchar", 20}, {"cepcont", "varchar", 12},
      {"empcont", "varchar", 50}, {"mensagem", "varchar", 60}, {"logotipo", "varchar", 100},
      {"codmuni_ibge_cont", "int", 0}, {"numerocont", "int", 0}, {"complementocont", "varchar", 20},
      {"suframa", "varchar", 10}, {"ie_municipal", "varchar", 11}, {"ie_subst_tributaria", "varchar", 14},
      {"CNAE", "varchar", 7}, {"numero", "varchar", 20}, {"complemento", "varchar", 60}, {"codpais", "int", 0},
      {"CodMunCont", "int", 0}, {"AliqEspecifica", "varchar", 1}, {"apelido", "varchar", 100},
  };
  // Each listed column must exist with its type and length. The total then allows one column more,
  // the codempresa key checked next.
  for (const Column& c : columns) EXPECT_EQ(ColumnCount("cadempresa", c.name, c.type, c.length), 1) << c.name;
  EXPECT_EQ(ColumnsOf("cadempresa"), std::size(columns) + 1);
  EXPECT_TRUE(AutoIncrementKey("cadempresa", "codempresa"));

  // ExecuteSQL returns the affected rows. Only two columns are given, so the insert also shows
  // that the server accepts a row with every other column left out, and the key gets a value above
  // 0.
  EXPECT_EQ(db_.ExecuteSQL("INSERT INTO cadempresa (razaosocial, apelido) VALUES ('FILIAL UM', 'UM')"), 1);
  EXPECT_EQ(Count("SELECT 1 FROM cadempresa WHERE codempresa > 0 AND apelido = 'UM'"), 1);
}

TEST_F(Schema, TheParameterTableHoldsTheCopiedColumnsAndOneTemplateRow) {
  // Copied columns are checked only for presence; fotos alone is also checked for type and length.
  // The total allows two columns beyond the copied ones, id and codempresa.
  for (const char* column : kCopiedColumns) EXPECT_EQ(ColumnCount("cadparametos", column), 1) << column;
  EXPECT_EQ(ColumnCount("cadparametos", "fotos", "varchar", 60), 1);
  EXPECT_EQ(ColumnCount("cadparametos", "codempresa", "int"), 1);
  EXPECT_TRUE(AutoIncrementKey("cadparametos", "id"));
  EXPECT_EQ(ColumnsOf("cadparametos"), std::size(kCopiedColumns) + 2);
  // Even after the scripts run twice there is exactly one row, the template with codempresa 0, so
  // a second load adds no second template.
  EXPECT_EQ(Count("SELECT 1 FROM cadparametos"), 1);
  EXPECT_EQ(Count("SELECT 1 FROM cadparametos WHERE codempresa = 0"), 1);

  // The copy a saved branch gets: every copied column of the template, under the new code.
  std::string names;
  // Joins the names with ", " in kCopiedColumns order, the first one without a separator.
  for (const char* column : kCopiedColumns) names += std::string(names.empty() ? "" : ", ") + column;
  // Copies the template's values into a new row whose codempresa is the literal 7 and whose id
  // comes from auto_increment. One row is affected because there is one template.
  EXPECT_EQ(db_.ExecuteSQL("INSERT INTO cadparametos (" + names + ", codempresa) SELECT " + names +
                           ", 7 AS codempresa FROM cadparametos WHERE codempresa = 0"),
            1);
  // The copy's fotos equals '' only if the template holds an empty string there; a NULL would
  // match no row and give 0.
  EXPECT_EQ(Count("SELECT 1 FROM cadparametos WHERE codempresa = 7 AND fotos = ''"), 1);
}

// The user table needs its listed columns plus the codusur key.
TEST_F(Schema, TheUserTableIsDeclaredAndEveryTableIsLatin1) {
  const Column columns[] = {
      {"login", "varchar", 50}, {"senha", "varchar", 50}, {"perfil", "varchar", 50}, {"status", "varchar", 1},
      {"depto", "varchar", 50}, {"codcaixa", "int", 0}, {"AlteraJuros", "varchar", 1}, {"LiberaPreco", "varchar", 1},
      {"LiberaAtraso", "varchar", 1}, {"codfunc", "int", 0}, {"FechaCaixa", "varchar", 1},
      {"ExcluiPedido", "varchar", 1}, {"AlteraCompra", "varchar", 1}, {"CancelaSangria", "varchar", 1},
      {"CancelaAbastecimento", "varchar", 1}, {"RecebeTitPeloCaixa", "varchar", 1},
  };
  for (const Column& c : columns) EXPECT_EQ(ColumnCount("cadusuario", c.name, c.type, c.length), 1) << c.name;
  EXPECT_EQ(ColumnsOf("cadusuario"), std::size(columns) + 1);
  EXPECT_TRUE(AutoIncrementKey("cadusuario", "codusur"));

  // The scratch database must hold exactly three tables, the three these tests name, so a script
  // that adds a table changes this count. All three must use a latin1 collation and InnoDB.
  EXPECT_EQ(Count(std::string("SELECT 1 FROM information_schema.tables WHERE table_schema = '") + kScratch + "'"), 3);
  EXPECT_EQ(Count(std::string("SELECT 1 FROM information_schema.tables WHERE table_schema = '") + kScratch +
                  "' AND table_collation LIKE 'latin1%' AND engine = 'InnoDB'"),
            3);
  // No text column may carry a character set other than latin1. Columns without a character set
  // have NULL there and are left out.
  EXPECT_EQ(Count(std::string("SELECT 1 FROM information_schema.columns WHERE table_schema = '") + kScratch +
                  "' AND character_set_name IS NOT NULL AND character_set_name <> 'latin1'"),
            0);
}

}  // namespace
