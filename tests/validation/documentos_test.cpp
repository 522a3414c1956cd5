// UF, cheque, PIS, CEP, card number, SUFRAMA and GTIN.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "validation/validador.h"

using T = TValTipoDocto;

namespace {

// Runs every row through a fresh Valida call and makes two checks per row, so a row with an empty
// expected message must both pass and leave UltimoErro empty. The trace names the document, the UF
// and the flags, which tells apart rows that repeat one document with different options.
void ChecaTabela(T tipo, const std::vector<Caso>& casos) {
  for (const Caso& c : casos) {
    SCOPED_TRACE("\"" + c.doc + "\"" + (c.opcoes.complemento.empty() ? "" : " UF " + c.opcoes.complemento) +
                 (c.opcoes.ajustar ? " ajustar" : "") + (c.opcoes.exibe ? " exibe" : ""));
    auto r = Valida(tipo, c.doc, c.opcoes);
    EXPECT_EQ(r.ok, c.erro.empty());
    EXPECT_EQ(r.erro, c.erro);
  }
}

}  // namespace

// ---------------------------------------------------------------- UF

TEST(ValUF, EveryStateAndEX) {
  // The 27 state codes plus EX. Each must pass with default options, and only the verdict is
  // checked here, not the message.
  for (const char* uf : {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                         "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"}) {
    SCOPED_TRACE(uf);
    EXPECT_TRUE(Valida(T::docUF, uf).ok);
  }
}

TEST(ValUF, Table) {
  // The rows show that the input is trimmed and upper-cased before the lookup, and that the lookup
  // matches a substring of a comma-separated list. So two codes that sit next to each other in
  // that list pass, while AC,SP, which do not, fail.
  ChecaTabela(T::docUF, {
                            {"SP", ""},
                            {"sp", ""},  // normalisation upper-cases
                            {" rj ", ""},
                            {"XX", "UF inválido: XX"},
                            {"S", "UF inválido: S"},
                            {"SPX", "UF inválido: SPX"},
                            {"AC,AL", ""},  // a search for ",AC,AL," in the list
                            {"SP,SE,TO", ""},
                            {"AC,SP", "UF inválido: AC,SP"},
                            {"S\xC3\x83O", "UF inválido: S\xC3\x83O"},
                        });
}

// ---------------------------------------------------------------- cheque

TEST(ValCheque, Table) {
  // Weights run 2, 3, 4, ... leftwards from the digit before the check digit, and the digit is 11
  // minus the sum mod 11. For 10 the body 1 weighs 2, so 11 - 2 = 9, and an empty body gives 0.
  // ExibeDigitoCorreto turns the final full stop into an ellipsis plus the expected digit. The
  // dash is dropped as an ignored character, while spaces, letters and multibyte characters are
  // refused.
  ChecaTabela(T::docNumCheque, {
                                   {"12343", ""},  // 1234: 4*2+3*3+2*4+1*5 = 30, r 8 -> 3
                                   {"12345", "Número de Cheque inválido."},
                                   {"12345", "Número de Cheque inválido... Dígito correto: 3", Exibe()},
                                   {"0", ""},  // nothing before the last: digit 0
                                   {"00", ""},
                                   {"1", "Número de Cheque inválido... Dígito correto: 0", Exibe()},
                                   {"10", "Número de Cheque inválido... Dígito correto: 9", Exibe()},
                                   {"123-43", ""},
                                   {"1234 3", "Digite apenas os números do Cheque"},
                                   {"1234A", "Digite apenas os números do Cheque"},
                                   {"1234\xC3\xA7", "Digite apenas os números do Cheque"},
                                   // No length check: a long number is weighed 2..9 over and over.
                                   {"1234567890123456789012345678901234567890" "1", ""},
                               });
}

TEST(ValCheque, ExpectedDigitAndResetCalculator) {
  TValidador v;
  // PesoFinal is changed on the calculator before the type is even chosen, to show that Validar
  // sets the weights it needs itself.
  v.Calculadora().PesoFinal = 11;
  v.SetTipoDocto(T::docNumCheque);
  v.SetDocumento("12345");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.DigitoEsperado(), "3");
  // After a cheque validation the calculator is left with 9 as its top weight, and the expected
  // digit is still 3, as with default settings.
  EXPECT_EQ(v.Calculadora().PesoFinal, 9);
}

// ---------------------------------------------------------------- PIS

TEST(ValPIS, Table) {
  const std::string kForma = "PIS deve ter 11 dígitos. (Apenas números)";
  // Without AjustarTamanho, short input, long input and a letter all give the same shape message
  // before any sum. With it, short input is padded with zeros on the left and long input keeps its
  // first 11 characters, and only then is the check digit weighed. Dots and the dash are dropped
  // first, so the formatted and bare forms agree.
  ChecaTabela(T::docPIS, {
                             {"170.33259.50-4", ""},  // weights 3,2,9,8,7,6,5,4,3,2: 150, r 7 -> 4
                             {"17033259504", ""},
                             {"170.33259.50-5", "PIS inválido."},
                             {"170.33259.50-5", "PIS inválido... Dígito calculado: 4", Exibe()},
                             {"00000000000", ""},  // no repeated-digit rule for PIS
                             {"1703325950", kForma},
                             {"170332595041", kForma},
                             {"1703325950X", kForma},
                             {"1703325950", "PIS inválido.", Ajustar()},  // 01703325950
                             {"170332595041", "", Ajustar()},             // cut to 17033259504
                             {"19", "", Ajustar()},                       // 00000000019: 1*2 = 2 -> 9
                         });
}

// ---------------------------------------------------------------- CEP

namespace {
// An inclusive range of 8-digit CEP codes and the state it belongs to. The bounds are kept as
// strings so they can be passed straight to Valida as documents.
struct Faixa {
  const char* primeiro;
  const char* ultimo;
  const char* uf;
};
// The ranges are in ascending order and touch each other, except for two holes: codes below
// 01000000, and 78900000 to 78999999 between MT and MS. AM, DF and GO each own two ranges, because
// RR's range splits AM's block and DF and GO alternate.
const Faixa kFaixas[] = {
    {"01000000", "19999999", "SP"}, {"20000000", "28999999", "RJ"}, {"29000000", "29999999", "ES"},
    {"30000000", "39999999", "MG"}, {"40000000", "48999999", "BA"}, {"49000000", "49999999", "SE"},
    {"50000000", "56999999", "PE"}, {"57000000", "57999999", "AL"}, {"58000000", "58999999", "PB"},
    {"59000000", "59999999", "RN"}, {"60000000", "63999999", "CE"}, {"64000000", "64999999", "PI"},
    {"65000000", "65999999", "MA"}, {"66000000", "68899999", "PA"}, {"68900000", "68999999", "AP"},
    {"69000000", "69299999", "AM"}, {"69300000", "69399999", "RR"}, {"69400000", "69899999", "AM"},
    {"69900000", "69999999", "AC"}, {"70000000", "72799999", "DF"}, {"72800000", "72999999", "GO"},
    {"73000000", "73699999", "DF"}, {"73700000", "76799999", "GO"}, {"76800000", "76999999", "RO"},
    {"77000000", "77999999", "TO"}, {"78000000", "78899999", "MT"}, {"79000000", "79999999", "MS"},
    {"80000000", "87999999", "PR"}, {"88000000", "89999999", "SC"}, {"90000000", "99999999", "RS"},
};
// Parses the code as a decimal number, adds delta and prints it back zero-padded to 8 digits, so
// 20000000 with -1 gives 19999999.
std::string Vizinho(const char* cep, int delta) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08ld", std::stol(cep) + delta);
  return buf;
}
}  // namespace

// Both ends of each range must pass with its own UF and with no UF at all, which shows that the
// bounds are inclusive.
TEST(ValCEP, EveryRangeBoundsWithItsState) {
  for (const Faixa& f : kFaixas) {
    SCOPED_TRACE(std::string(f.primeiro) + ".." + f.ultimo + " " + f.uf);
    EXPECT_TRUE(Valida(T::docCEP, f.primeiro, UF(f.uf)).ok);
    EXPECT_TRUE(Valida(T::docCEP, f.ultimo, UF(f.uf)).ok);
    EXPECT_TRUE(Valida(T::docCEP, f.primeiro).ok);
    EXPECT_TRUE(Valida(T::docCEP, f.ultimo).ok);
    // Just outside the range belongs to another state (or none).
    if (std::string(f.primeiro) != "01000000") {
      // The code just below the range, such as 28999999 below ES, belongs to the previous state or
      // to a hole, and must be refused for this UF with the message that names it. The lowest
      // range skips this step; its neighbour 00999999 is covered by the table.
      auto r = Valida(T::docCEP, Vizinho(f.primeiro, -1), UF(f.uf));
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.erro, std::string("CEP inválido para ") + f.uf + " !");
    }
    if (std::string(f.ultimo) != "99999999") {
      // The code just above, such as 78900000 after MT, is tested the same way. 99999999 has no
      // 8-digit neighbour, so the last range skips this step.
      auto r = Valida(T::docCEP, Vizinho(f.ultimo, 1), UF(f.uf));
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.erro, std::string("CEP inválido para ") + f.uf + " !");
    }
  }
}

TEST(ValCEP, Table) {
  const std::string kForma = "CEP deve ter 8 dígitos. (Apenas números)";
  // The rows show the order of the checks: shape first, then the UF, then the range. With no UF,
  // any code inside some range passes and any other gets the plain message; with a UF, the message
  // names it. AC,AL and EX pass the UF lookup but then fail the range check, because no range
  // carries them. AjustarTamanho pads on the right here, unlike PIS, so 0099 becomes 00990000,
  // which lies below the first range.
  ChecaTabela(T::docCEP, {
                             {"01310100", "", UF("SP")},  // Avenida Paulista
                             {"01310-100", "", UF("SP")},
                             {"01310100", "CEP inválido para RJ !", UF("RJ")},
                             {"01310100", ""},
                             {"00999999", "CEP inválido !"},
                             {"00999999", "CEP inválido para SP !", UF("SP")},
                             {"00000000", "CEP inválido !"},
                             {"20040020", "", UF("RJ")},  // Rio de Janeiro, centre
                             {"70040010", "", UF("DF")},  // Brasília
                             {"69300000", "", UF("RR")},
                             {"69300000", "CEP inválido para AM !", UF("AM")},
                             {"69400000", "", UF("AM")},
                             {"72800000", "", UF("GO")},
                             {"73000000", "", UF("DF")},
                             {"73700000", "", UF("GO")},
                             {"78900000", "CEP inválido !"},  // the gap between MT and MS
                             {"78900000", "CEP inválido para MT !", UF("MT")},
                             {"01310100", "UF inválido: XX", UF("XX")},
                             {"01310100", "UF inválido: sp", UF("sp")},  // Complemento is not upper-cased
                             {"01310100", "", UF("  SP  ")},             // but is trimmed
                             {"01310100", "CEP inválido para AC,AL !", UF("AC,AL")},
                             {"01310100", "CEP inválido para EX !", UF("EX")},
                             {"0131010", kForma},
                             {"013101000", kForma},
                             {"0131010A", kForma},
                             {"0131010A", kForma, UF("XX")},  // the shape is checked first
                             {"0131", "", Ajustar()},         // padded on the right: 01310000
                             {"013101009", "", Ajustar()},    // cut to 01310100
                             {"0099", "CEP inválido !", Ajustar()},
                         });
}

// Complemento reads back what Validar left, so this checks that the trimmed value, with the tab
// removed too, is written back to the validator on a code that passes.
TEST(ValCEP, ComplementoTrimmedAndStoredBack) {
  TValidador v;
  v.SetTipoDocto(T::docCEP);
  v.SetComplemento("  SP \t");
  v.SetDocumento("01310-100");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.Complemento(), "SP");
  // A malformed code stops before Complemento is touched.
  v.SetComplemento(" RJ ");
  v.SetDocumento("0131");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.Complemento(), " RJ ");
}

// ---------------------------------------------------------------- card number

TEST(ValCartao, Table) {
  // Luhn check: the digit next to the check digit is doubled, and then every second one leftwards.
  // A doubled value above 9 counts as the sum of its digits, and the check digit brings the total
  // to a multiple of 10. For 509, the body 50 gives 0 doubled plus 5, so the digit must be 10 - 5
  // = 5; an empty body gives 0. Dashes are ignored but spaces are refused.
  ChecaTabela(T::docCartaoCredito,
              {
                  // Published test numbers of the card networks.
                  {"4111111111111111", ""},
                  {"4111 1111 1111 1111", "Cartão deve ter apenas Números"},
                  {"4111-1111-1111-1111", ""},
                  {"5555555555554444", ""},
                  {"4012888888881881", ""},
                  {"6011111111111117", ""},
                  {"4111111111111112", "Numero do Cartão Inválido."},
                  {"4111111111111112", "Numero do Cartão Inválido... Dígito calculado: 1", Exibe()},
                  // Odd lengths (American Express): the doubling counts from the check digit.
                  {"378282246310005", ""},
                  {"371449635398431", ""},
                  {"378734493671000", ""},
                  {"378282246310003", "Numero do Cartão Inválido... Dígito calculado: 5", Exibe()},
                  {"371449635398432", "Numero do Cartão Inválido."},
                  {"371449635398432", "Numero do Cartão Inválido... Dígito calculado: 1", Exibe()},
                  {"4222222222222", ""},  // 13-digit Visa
                  {"4222222222223", "Numero do Cartão Inválido... Dígito calculado: 2", Exibe()},
                  {"059", ""},  // 5*2 = 10 -> 1, 0 undoubled -> 9
                  {"509", "Numero do Cartão Inválido... Dígito calculado: 5", Exibe()},
                  {"0", ""},
                  {"5", "Numero do Cartão Inválido... Dígito calculado: 0", Exibe()},
                  {"18", ""},  // 1*2 = 2 -> 8
                  {"91", ""},  // 9*2 = 18 -> 1+8 = 9 -> 1
                  {"4111X", "Cartão deve ter apenas Números"},
              });
}

// ---------------------------------------------------------------- SUFRAMA

TEST(ValSuframa, Table) {
  const std::string kForma = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
  // The first 8 digits are weighted 9 down to 2, and the digit is 11 minus the sum mod 11. For
  // 200106023: 2*9 + 1*6 + 6*4 + 2*2 = 52, remainder 8, digit 3. At least 9 digits are needed once
  // dots and the dash are dropped, and AjustarTamanho does not pad. The ExibeDigitoCorreto message
  // keeps a single full stop before the digit, unlike cheque and PIS.
  ChecaTabela(T::docSuframa, {
                                 {"123456789", ""},  // 12345678 weighted 9..2: 156, r 2 -> 9
                                 {"200106023", ""},
                                 {"123456780", "Número SUFRAMA inválido."},
                                 {"123456780", "Número SUFRAMA inválido. Dígito calculado: 9", Exibe()},
                                 {"1234567890123", ""},  // after the 9th, nothing is examined
                                 {"12345678", kForma},
                                 {"12345678X", kForma},
                                 {"12345678", kForma, Ajustar()},  // no padding for SUFRAMA
                                 {"12.345.678-9", ""},
                             });
}

// ---------------------------------------------------------------- GTIN

TEST(ValGTIN, Table) {
  const std::string kDigitos = "Código GTIN inválido, o código GTIN deve conter somente números.";
  const std::string kTamanho = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
  // Only 8, 12, 13 and 14 digits are accepted, and characters other than digits and the ignored
  // dashes give kDigitos. The digit weighs the body 3, 1, 3, ... from its right end and tops the
  // sum up to a multiple of 10. For example, 9638507 gives 7*3 + 0 + 5*3 + 8 + 3*3 + 6 + 9*3 = 86,
  // so the digit is 4.
  ChecaTabela(T::docGTIN, {
                              {"7891000100103", ""},   // GTIN-13
                              {"4006381333931", ""},   // GS1's EAN-13 example
                              {"1234567890128", ""},
                              {"96385074", ""},        // GS1's GTIN-8 example
                              {"036000291452", ""},    // UPC-A (GTIN-12)
                              {"10012345678902", ""},  // GTIN-14
                              {"00012345600012", ""},
                              {"7891000100104", "Código GTIN inválido."},
                              {"7891000100104", "Código GTIN inválido. Dígito calculado: 3", Exibe()},
                              {"96385075", "Código GTIN inválido. Dígito calculado: 4", Exibe()},
                              {"789100010010", "Código GTIN inválido. Dígito calculado: 9", Exibe()},  // 12
                              {"78910001001", kTamanho},
                              {"7891000", kTamanho},
                              {"789100010010300", kTamanho},
                              {"78910001001X3", kDigitos},
                              {"7891000 100103", kDigitos},
                              {"789-1000-100103", ""},     // dashes are ignored characters
                              {"0001", kTamanho, Ajustar()},  // no padding for GTIN
                          });
}

// DigitoEsperado is filled only when a check digit was computed and did not match. It stays empty
// for a valid code and for one refused on length before any sum.
TEST(ValGTIN, ExpectedDigitOnlyOnFailure) {
  auto r = Valida(T::docGTIN, "7891000100103");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.digito, "");
  r = Valida(T::docGTIN, "7891000100109");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.digito, "3");
  r = Valida(T::docGTIN, "78910001001");
  EXPECT_EQ(r.digito, "");
}

// DigitoGTIN takes a body of any length without its check digit and weights it from the right. So
// a leading zero changes nothing, and each GTIN size gives the same digit as in the table.
TEST(ValGTIN, DigitoGTIN) {
  TValidador v;
  EXPECT_EQ(v.DigitoGTIN("789100010010"), "3");
  EXPECT_EQ(v.DigitoGTIN("0789100010010"), "3");  // the padded form
  EXPECT_EQ(v.DigitoGTIN("9638507"), "4");
  EXPECT_EQ(v.DigitoGTIN("03600029145"), "2");
  EXPECT_EQ(v.DigitoGTIN("1001234567890"), "2");
  // An empty body sums to 0 and gives 0, the same as all zeros.
  EXPECT_EQ(v.DigitoGTIN(""), "0");
  EXPECT_EQ(v.DigitoGTIN("0000000000000"), "0");
  EXPECT_EQ(v.DigitoGTIN("1"), "7");  // weight 3: 3 -> 7
}
