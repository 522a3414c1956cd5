/*
 * Builds the SQL text that the branch window runs: the list search and the copy of the template
 * parameter row. ListStatement picks a filter column through ListFilterColumn and wraps the
 * escaped search from SearchPatternText in a '%...%' LIKE pattern. ParameterCopyStatement first
 * refuses any code that is not plain decimal text. It then joins kParameterColumns twice, once as
 * the insert list and once as the select list, so both lists keep the same order.
 */
#include "app/branch_statements.h"

#include <stdexcept>

namespace {
// Indexed by the list's radio item: 0 is razaosocial, 1 is cnpj and 2 is apelido, the same order
// as the window's radio items.
constexpr std::string_view kFilterColumns[] = {" razaosocial ", " cnpj ", " apelido "};
}  // namespace

// Each name goes once into the insert list and once into the select list, in this order, so every
// entry has to be a column of cadparametos.
const char* const kParameterColumns[] = {
    "contacomissao",
    "contavale",
    "contaadmcartao",
    "contajurospagos",
    "contajurosrecebidos",
    "contadescontosconcedidos",
    "contaadiantfornec",
    "containadimplencia",
    "contcompramercadoria",
    "OpGerCarne",
    "permitevenderqqpreco",
    "qtdediasentregaservico",
    "contavendamerc",
    "bancorecebimentocartao",
    "moedadinheiro",
    "contaverbafornec",
    "moedaverba",
    "bancorecebeverbafornec",
    "maximanota",
    "minimanota",
    "percfrequencia",
    "mediabimestre",
    "mediaanual",
    "contamatricula",
    "contamensalidade",
    "fotos",
    "contadispensamensalidade",
    "diasdevlivro",
    "metamix",
    "metavolume",
    "moedacarne",
    "dataultmatricula",
    "numnota",
    "serienf",
    "fotosprod",
    "cfop_venda_dentro_estado",
    "impfiscal",
    "senhadesconto",
    "senhacancitem",
    "senhacancupom",
    "p1",
    "p2",
    "p3",
    "p4",
    "p5",
    "p6",
    "p7",
    "p8",
    "p9",
    "senhadesc",
    "senhacanitem",
    "senhacancu",
    "cfop_venda_fora_estado",
    "b1_inicio",
    "b1_fim",
    "b2_inicio",
    "b2_fim",
    "b3_inicio",
    "b3_fim",
    "b4_inicio",
    "b4_fim",
    "codcolegio",
    "perc_IOF",
    "vlcustoapolice",
    "versao_nfe",
    "ModelDocFiscal",
    "AmbienteProdNFe",
    "FormImpDANFE",
    "ProcesEmisNFe",
    "pericms_interno",
    "pericms_externo",
    "TipoPISCofins",
    "OperacaoPISCofins",
    "CodUFEmpresa",
    "LoteNFe",
    "DtDigBimestre1",
    "DtDigBimestre2",
    "DtDigBimestre3",
    "DtDigBimestre4",
    "QtCopias",
    "SeloFiscal",
    "BancoRecebimentoDuplicata",
    "ContaDespesaViagem",
    "CFOPDevInterno",
    "CFOPDevExterno",
    "ContaDespesaDiversa",
    "ContaDespesaValeViagem",
    "CFOPNotaNegociarDentro",
    "CFOPNotaNegociarFora",
    "codcli_empresa",
    "CFOPRetornoNotaNegociarDentro",
    "CFOPRetornoNotaNegociarFora",
    "codFornec_empresa",
    "CFOPNFConsolidada",
    "CodEmpresaFortes",
    "Num_Nfe",
    "CodCliConsumidor",
    "numformulario",
    "VlMora",
    "PercJuros",
    "ContaPagMershan",
    "ContaVendaContrato",
    "TipoPesqPedido",
    "MoedaContaCorrente",
    "codcontatroca",
    "CFOPConsertoDentro",
    "CFOPConsertoFora",
    "CFOPDevConsertoDentro",
    "CFOPDevConsertoFora",
    "CFOPSimplesRemessaDentro",
    "CFOPSimplesRemessaFora",
    "CFOPDevSimplesRemessaDentro",
    "CFOPDevSimplesRemessaFora",
    "CFOPGarantiaDentro",
    "CFOPGarantiaFora",
    "CFOPDevGarantiaDentro",
    "CFOPDevGarantiaFora",
    "CFOPBonificacaoDentro",
    "CFOPBonificacaoFora",
    "ClienteEspecial",
    "codLayoutVenda",
    "codLayoutServico",
    "vendacomissionada",
    "ImprimeNumNota",
    "ComissEspecial",
    "ComissFoto",
    "ComissVarejo",
    "ComissRevenda",
    "EspecieNF",
    "ObsFixaNF",
    "DirXMLNFe",
    "CaminhoCertificado",
    "SenhaCertificado",
    "NumeroSerieCeritificado",
    "IncluiEstoque",
    "VendeCliAtraso",
    "UsaLimCred",
    "VerEstoque",
    "UsaMontagemNova",
    "ControlaEstoque",
    "EnviaEmailCont",
    "EnviaEmailCliente",
    "VendaCeara",
    "CriticaDadosNFe",
    "UsaControlCheques",
    "GeraEstoque",
    "LancContReceberPedido",
    "MostraSite",
    "BaixaEstoqueVenda",
    "p10",
    "ContaEstornoCredito",
    "BaixaCHDeposito",
    "BaixaCHCustodia",
    "BaixaCHPagFornec",
    "BaixaCHEncerramento",
    "PercICMSSimples",
    "ContaAvaria",
    "ContaTransfNumerario",
    "suframa",
    "ImpCupom",
    "ImpMatricial",
    "ImpLaser",
    "VlVendaComsimidor",
    "indice",
    "PontoSangria",
    "UltBackup",
    "versao",
    "dtinstalacao",
    "vendaEmGrade",
    "EditarPDV",
    "UtilizarPontos",
    "teste",
    "teste2",
    "ContaCRM",
    "limiteMaxParaTroca",
    "PontosPorReais",
    "informaVendedoPDV",
    "validadePontos",
    "QtPontosMinParaTroca",
    "NossoNumero",
    "carga",
    "CodDAV",
    "UsernameEmail",
    "PasswordEmail",
    "PortaEmail",
    "SSLEmail",
    "HostEmail",
    "FaturaPedidoCxAberto",
    "BaixaCartEncerramento",
    "UsaFiltroNotasProfessor",
    "RevendaVeiculos",
    "PontosPorReal",
    "CodProdNFe",
    "PedFabril",
    "CodDepositoLoja",
    "EnviaEmailCaixa",
    "VlMulta",
    "AliqSimples",
    "ContaTransferencia",
    "ContaDemonstracao",
    "SMTPMail",
    "POPMail",
    "ImpRomaneio",
    "CaminhoEFD",
    "ImprCabecalho",
    "PercPis",
    "PercCofins",
    "Pedidos",
    "UsaMediasBimestrais",
    "CriticaCadCli",
    "CodEstabFortes",
    "AltPrecoUnitVenda",
    "VlMinimoAtacado",
    "PrecoTablet",
    "CodCliLider",
    "CodContFolha",
    "Vlpontos",
    "qtdiaspontos",
    "qtMinPontos",
    "vlpontostroca",
    "porcentmaxdesc",
    "usaprogramadepontos",
    "usapontosautomatico",
    "dtinicioprogpontos",
    "dirpdf",
    "qtdiasentrega",
};
// Taken from the array's size, so a name added to kParameterColumns extends both lists of the copy
// statement with no other change.
const int kParameterColumnCount = static_cast<int>(sizeof kParameterColumns / sizeof kParameterColumns[0]);

std::string_view ListFilterColumn(int itemIndex) {
  // Any index outside 0 to 2 falls back to apelido, including -1 when no radio item is chosen.
  if (itemIndex < 0 || itemIndex > 2) itemIndex = 2;
  return kFilterColumns[itemIndex];
}

std::string SearchPatternText(std::string_view search, bool backslashEscapes) {
  std::string out;
  out.reserve(search.size() * 2);
  // Characters other than quote, backslash and NUL are copied unchanged, so % and _ stay LIKE
  // wildcards. For example, O'BRIEN becomes O\'BRIEN with escapes on and O''BRIEN with them off.
  for (char c : search) {
    switch (c) {
      case '\'':
        out += backslashEscapes ? "\\'" : "''";
        break;
      case '\\':
        // One level for the literal, one for LIKE, where a lone backslash escapes the next
        // character.
        out += backslashEscapes ? "\\\\\\\\" : "\\";
        break;
      case '\0':
        // With escapes on, a NUL byte becomes a backslash followed by 0; otherwise the raw byte is
        // kept.
        out += backslashEscapes ? "\\0" : std::string(1, c);
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Item 1 with search 12 gives select * from cadempresa where  cnpj  like '%12%'. An empty search
// gives '%%', which matches every row whose column is not NULL.
std::string ListStatement(int itemIndex, std::string_view search, bool backslashEscapes) {
  std::string sql = "select * from cadempresa where ";
  sql += ListFilterColumn(itemIndex);
  sql += " like ";
  sql += "'";
  sql += "%";
  sql += SearchPatternText(search, backslashEscapes);
  sql += "%";
  sql += "'";
  return sql;
}

std::string ParameterCopyStatement(std::string_view code) {
  // Refuses an empty code and any code longer than 11 characters, which is the length of
  // -2147483648.
  if (code.empty() || code.size() > 11) throw std::invalid_argument("Invalid branch code: '" + std::string(code) + "'");
  // Each character must be a digit, except for a leading minus that has digits after it. So 42 and
  // -7 pass, while -, 4a and 1.0 throw invalid_argument before any text is built.
  for (std::size_t i = 0; i < code.size(); ++i)
    if (!(code[i] >= '0' && code[i] <= '9') && !(i == 0 && code[i] == '-' && code.size() > 1))
      throw std::invalid_argument("Invalid branch code: '" + std::string(code) + "'");
  std::string columns;
  for (int i = 0; i < kParameterColumnCount; ++i) {
    columns += i == 0 ? "\t\t\t   " : "\t\t\t  ,";
    columns += kParameterColumns[i];
  }
  std::string sql = "\tinsert into cadparametos (";
  sql += columns;
  // codempresa goes last in the insert list, matching the code placed last in the select list
  // below.
  sql += "\t\t\t  ,codempresa";
  sql += "\t\t\t) select  ";
  std::string selected;
  for (int i = 0; i < kParameterColumnCount; ++i) {
    if (i > 0) selected += "\t\t\t  ,";
    selected += kParameterColumns[i];
  }
  sql += selected;
  sql += "\t\t, ";
  // The checked code goes in as a bare numeric literal: code 7 gives 7 as codempresa.
  sql += code;
  sql += " as codempresa";
  // Only the template row, and only while the branch has none of its own, so saving a
  // branch again never multiplies its parameters. The derived tables let the server read
  // the table it inserts into.
  sql += "\t  from cadparametos where codempresa = (select t.c from (select min(codempresa) as c from cadparametos) t)";
  // For code 7 this adds a not exists test on codempresa = 7, so no row is inserted once branch 7
  // has parameters. If cadparametos is empty, min(codempresa) is NULL, the comparison matches
  // nothing and nothing is inserted.
  sql += " and not exists (select 1 from (select codempresa from cadparametos where codempresa = ";
  sql += code;
  // order by id limit 1 keeps the copy to a single row even when the template code has several.
  sql += ") own) order by id limit 1;\t\t";
  return sql;
}
