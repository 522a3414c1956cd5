// State registrations (docInscEst) for every state and format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "validation/validador.h"

using T = TValTipoDocto;

namespace {

struct CasoIE {
  std::string uf;
  std::string doc;
  std::string erro;  // "" = valid
  bool ajustar = false;
  bool exibe = false;
};

void ChecaIE(const std::vector<CasoIE>& casos) {
  for (const CasoIE& c : casos) {
    SCOPED_TRACE(c.uf + " \"" + c.doc + "\"" + (c.ajustar ? " ajustar" : "") + (c.exibe ? " exibe" : ""));
    auto r = Valida(T::docInscEst, c.doc, UF(c.uf, c.exibe, c.ajustar));
    EXPECT_EQ(r.ok, c.erro.empty());
    EXPECT_EQ(r.erro, c.erro);
  }
}

std::string Inv(const std::string& uf, const std::string& msg) {
  return "Insc.Estadual inválida para " + uf + " " + msg;
}

}  // namespace

// Examples published with each state's rules (the SINTEGRA roster of state registration
// checks), every one of them also checked against the state's own published algorithm.
TEST(ValInscEstadual, PublishedExamplesOfEveryState) {
  ChecaIE({
      {"AC", "01.004.823/001-12", ""},
      {"AL", "240000048", ""},
      {"AP", "030123459", ""},
      {"BA", "123456-63", ""},   // 8 digits, modulus 10
      {"BA", "612345-57", ""},   // 8 digits, modulus 11
      {"BA", "1000003-06", ""},  // 9 digits, modulus 10
      {"CE", "06000001-5", ""},
      {"DF", "07300001001-09", ""},
      {"ES", "99999999-0", ""},
      {"GO", "10.987.654-7", ""},
      {"MA", "12000038-5", ""},
      {"MT", "0013000001-9", ""},
      {"MS", "283115947", ""},
      {"MG", "062.307.904/0081", ""},
      {"PA", "15-999999-5", ""},
      {"PR", "123.45678-50", ""},
      {"PE", "0321418-40", ""},
      {"PE", "18.1.001.0000004-9", ""},
      {"PI", "19.301.656-7", ""},
      {"RJ", "99.999.99-3", ""},
      {"RN", "20.040.040-1", ""},
      {"RN", "20.0.040.040-0", ""},
      {"RS", "224/3658792", ""},
      {"RO", "101.62521-3", ""},
      {"RO", "0000000062521-3", ""},
      {"RR", "24006628-1", ""},
      {"RR", "24001755-6", ""},
      {"SC", "251.040.852", ""},
      {"SP", "110.042.490.114", ""},
      {"SP", "P-01100424.3/002", ""},
      {"SE", "27123456-3", ""},
      {"TO", "29010227836", ""},
      // Computed with the state's published algorithm.
      {"AM", "04.155.850-2", ""},
      {"PB", "16.000.001-7", ""},
      {"TO", "29.022.783-6", ""},
      {"BA", "090000101", ""},  // 9 digits, modulus 11
  });
}

TEST(ValInscEstadual, WrongCheckDigits) {
  const std::string kDV = "Dígito verificador inválido.";
  ChecaIE({
      {"SP", "110042490115", Inv("SP", kDV)},
      {"SP", "110042490115", Inv("SP", kDV + ".. Calculado: 4"), false, true},
      {"SP", "110042491114", Inv("SP", kDV + ".. Calculado: 0"), false, true},  // first digit
      {"PR", "1234567860", Inv("PR", kDV + ".. Calculado: 5"), false, true},    // first pass
      {"PR", "1234567851", Inv("PR", kDV + ".. Calculado: 0"), false, true},    // second pass
      {"BA", "12345664", Inv("BA", kDV + ".. Calculado: 3"), false, true},      // X is the last one
      {"BA", "12345673", Inv("BA", kDV + ".. Calculado: 6"), false, true},
      {"MG", "0623079040091", Inv("MG", kDV + ".. Calculado: 8"), false, true},
      {"AC", "0100482300113", Inv("AC", kDV + ".. Calculado: 2"), false, true},
      {"RR", "240066282", Inv("RR", kDV + ".. Calculado: 1"), false, true},
      {"SP", "P011004244002", Inv("SP", kDV + ".. Calculado: 3"), false, true},
      {"AL", "240000049", Inv("AL", kDV)},
  });
}

TEST(ValInscEstadual, Isento) {
  for (const char* doc : {"ISENTO", "isento", "  Isento  ", "ISEN-TO"}) {
    for (const char* uf : {"", "SP", "XX"}) {
      SCOPED_TRACE(std::string(doc) + " " + uf);
      auto r = Valida(T::docInscEst, doc, UF(uf));
      EXPECT_TRUE(r.ok);
      EXPECT_EQ(r.erro, "");
    }
  }
}

TEST(ValInscEstadual, StateAndCharacters) {
  ChecaIE({
      {"", "110042490114", "Informe a UF no campo Complemento"},
      {"XX", "110042490114", "UF inválido: XX"},
      {"sp", "110042490114", "UF inválido: sp"},
      {"SP", "11004249011A", "Caracteres inválidos na Inscrição Estadual"},
      {"SP", "1P1004249011", "Caracteres inválidos na Inscrição Estadual"},
      {"SP", "110 042 490 114", "Caracteres inválidos na Inscrição Estadual"},
      {"SP", "11004249011\xC3\xA7", "Caracteres inválidos na Inscrição Estadual"},
      {"", "", "Inscrição Estadual não pode ser vazio."},
  });
}

TEST(ValInscEstadual, Length) {
  const std::string kTam = "Tamanho Inválido";
  ChecaIE({
      {"EX", "123", Inv("EX", kTam)},
      {"EX", "123", Inv("EX", kTam), true},  // EX has no format at all
      {"SP", "11004249011", Inv("SP", kTam)},
      {"SP", "1100424901145", Inv("SP", kTam)},
      {"AM", "4155850", Inv("AM", kTam)},
      {"AM", "4155850", Inv("AM", "Dígito verificador inválido."), true},  // padded to 004155850
      {"AM", "41558502", "", true},                                        // 041558502
      {"AM", "0415585020", "", true},                                      // cut to 041558502
      {"MT", "1300000190", Inv("MT", kTam)},
      {"RJ", "9999993", Inv("RJ", kTam)},
      // Two formats: chosen by the unpadded length, so a short one matches neither.
      {"AC", "0100482300", Inv("AC", kTam)},
      {"AC", "0100482300", Inv("AC", kTam), true},
      {"PE", "1234567890", Inv("PE", kTam), true},
      {"RN", "20040040", Inv("RN", kTam), true},
      {"RO", "62521", Inv("RO", kTam), true},
      // TO: 11 characters or else the 9-character format.
      {"TO", "2902278", Inv("TO", kTam)},
      {"TO", "2902278", Inv("TO", "Dígito verificador inválido... Calculado: 3"), true, true},  // 002902278
      {"TO", "2902273", "", true},
      // SP: the first character chooses; "P" with the wrong length.
      {"SP", "P01100424300", Inv("SP", kTam)},
      {"SP", "P01100424300", Inv("SP", "Dígito 1 deveria ser P "), true},
      {"SP", "10042490114", Inv("SP", "Dígito verificador inválido."), true},  // 010042490114
  });
}

TEST(ValInscEstadual, FormatMismatchMessages) {
  ChecaIE({
      {"AL", "250000048", Inv("AL", "Dígito 2 deveria ser 4 ")},
      {"AC", "020048230012", Inv("AC", "Tamanho Inválido")},
      {"AC", "0200482300112", Inv("AC", "Dígito 2 deveria ser 1 ")},
      {"CE", "160000015", Inv("CE", "Dígito 1 deveria ser 0 ")},
      {"GO", "120000000", Inv("GO", "Dígito 2 deveria ser 0,1,5 ")},
      {"RJ", "29999993", Inv("RJ", "Dígito 1 deveria ser 1,7,8,9 ")},
      {"PE", "18010010000049", Inv("PE", "Dígito 3 deveria ser 1-9 ")},
      {"RS", "5243658792", Inv("RS", "Dígito 1 deveria ser 0-4 ")},
      {"RO", "001625213", Inv("RO", "Dígito 1 deveria ser 1-9 ")},
      {"TO", "29110227836", Inv("TO", "Dígito 3 deveria ser 0,9 ")},
      {"TO", "29040227836", Inv("TO", "Dígito 4 deveria ser 1,2,3,9 ")},
      {"AM", "P41558502", Inv("AM", "Dígito 1 deveria ser 0-9 ")},
      {"DF", "07300001001-09", ""},
      {"DF", "08300001001-09", Inv("DF", "Dígito 2 deveria ser 7 ")},
      {"MS", "273115947", Inv("MS", "Dígito 2 deveria ser 8 ")},
  });
}

TEST(ValInscEstadual, PaddingOfBahiaAndMatoGrosso) {
  // BA pads a short document to 9 and MT a 9-character one to 11, whatever AjustarTamanho says.
  auto r = Valida(T::docInscEst, "123456-63", UF("BA"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.normalizado, "012345663");
  r = Valida(T::docInscEst, "63", UF("BA"));  // 000000063
  EXPECT_FALSE(r.ok);
  r = Valida(T::docInscEst, "130000019", UF("MT"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.normalizado, "00130000019");
  r = Valida(T::docInscEst, "3000001", UF("MT"));  // 7 characters: not padded
  EXPECT_EQ(r.erro, Inv("MT", "Tamanho Inválido"));
}

TEST(ValInscEstadual, BahiaModulusBySecondCharacter) {
  ChecaIE({
      {"BA", "160000005", ""},  // second character 6: modulus 11
      {"BA", "090000101", ""},  // 9: modulus 11
      {"BA", "234567823", ""},  // 3: modulus 10
      {"BA", "1000003-06", ""},
  });
}

TEST(ValInscEstadual, AmapaRanges) {
  // Below 030170010 the rule is C and E with 11 giving 0; up to 030190229 the 11-gives value
  // is 1; from 030190230 on the rule is E alone. Each example has a result of 11.
  ChecaIE({
      {"AP", "030000020", ""},
      {"AP", "030000160", ""},
      {"AP", "030170071", ""},  // 11 gives 1
      {"AP", "030170070", Inv("AP", "Dígito verificador inválido... Calculado: 1"), false, true},
      {"AP", "030170101", ""},
      {"AP", "030190290", ""},  // rule E alone
      {"AP", "030190291", Inv("AP", "Dígito verificador inválido... Calculado: 0"), false, true},
      {"AP", "030190320", ""},
  });
}

TEST(ValInscEstadual, GoiasTenGivesOneInItsRange) {
  ChecaIE({
      {"GO", "101031051", ""},  // in the range, result 10 gives 1
      {"GO", "101199491", ""},
      {"GO", "101031050", Inv("GO", "Dígito verificador inválido... Calculado: 1"), false, true},
      {"GO", "102000000", ""},  // out of the range, result 10 gives 0
      {"GO", "102000001", Inv("GO", "Dígito verificador inválido... Calculado: 0"), false, true},
  });
}

TEST(ValInscEstadual, SaoPauloRural) {
  // Published example: weighted sum 91, remainder 3 equals the 10th character.
  auto r = Valida(T::docInscEst, "P011004243002", UF("SP"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.digito, "3");
  // The last three digits are not checked.
  EXPECT_TRUE(Valida(T::docInscEst, "P011004243999", UF("SP")).ok);
  EXPECT_TRUE(Valida(T::docInscEst, "p-01100424.3/002", UF("SP")).ok);
  // "P" only means something for SP.
  EXPECT_EQ(Valida(T::docInscEst, "P01100424", UF("AM")).erro, Inv("AM", "Dígito 1 deveria ser 0-9 "));
}

TEST(ValInscEstadual, ExpectedDigitIsTheLastComputed) {
  // Two check digits: DigitoEsperado holds the digit of the last pass run.
  auto r = Valida(T::docInscEst, "123.45678-50", UF("PR"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.digito, "0");
  r = Valida(T::docInscEst, "1234567860", UF("PR"));
  EXPECT_EQ(r.digito, "5");
  r = Valida(T::docInscEst, "123", UF("EX"));
  EXPECT_EQ(r.digito, "");
}

// PE 9-digit: the first check digit weighs the base 8 down to 2. Row 9 (PR) would weigh the
// first character 2, which only agrees with this when that character is 0.
TEST(ValInscEstadual, PernambucoNineDigits) {
  ChecaIE({
      {"PE", "0321418-40", ""},  // published example
      {"PE", "1234567-97", ""},  // computed with the published rule; 1234567-47 with weight 2
      {"PE", "9876543-49", ""},
      {"PE", "5000001-23", ""},
      {"PE", "0321418-41", Inv("PE", "Dígito verificador inválido... Calculado: 0"), false, true},
      {"PE", "0321418-30", Inv("PE", "Dígito verificador inválido... Calculado: 4"), false, true},
      {"PE", "1234567-47", Inv("PE", "Dígito verificador inválido... Calculado: 9"), false, true},
      {"PE", "1234567-98", Inv("PE", "Dígito verificador inválido... Calculado: 7"), false, true},
      {"PE", "9876543-48", Inv("PE", "Dígito verificador inválido.")},
  });
}

// Against an independent computation of the published rule: every valid number is accepted
// and every other digit pair refused, whatever the first character.
TEST(ValInscEstadual, PernambucoNineDigitsMatchPublishedRule) {
  auto digito = [](const std::string& s, int peso) {
    int soma = 0;
    for (char c : s) soma += (c - '0') * peso--;
    const int r = 11 - soma % 11;
    return static_cast<char>('0' + (r >= 10 ? 0 : r));
  };
  unsigned semente = 12345;
  for (int n = 0; n < 200; ++n) {
    semente = semente * 1103515245u + 12345u;
    std::string base = std::to_string(semente % 10000000u);
    base = std::string(7 - base.size(), '0') + base;
    const char x = digito(base, 8);
    const char y = digito(base + x, 9);
    const std::string valido = base + x + y;
    SCOPED_TRACE(valido);
    EXPECT_TRUE(Valida(T::docInscEst, valido, UF("PE")).ok);
    for (char cx = '0'; cx <= '9'; ++cx) {
      for (char cy = '0'; cy <= '9'; ++cy) {
        if (cx == x && cy == y) continue;
        EXPECT_FALSE(Valida(T::docInscEst, base + cx + cy, UF("PE")).ok) << cx << cy;
      }
    }
  }
}

// PR keeps row 9: the first character of its 8-digit base weighs 3.
TEST(ValInscEstadual, ParanaUnaffectedByPernambucoRow) {
  ChecaIE({
      {"PR", "123.45678-50", ""},
      {"PR", "923.45678-50", Inv("PR", "Dígito verificador inválido... Calculado: 3"), false, true},
  });
}
