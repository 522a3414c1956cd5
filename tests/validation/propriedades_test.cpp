// Property tests: a number whose check digits were computed by the validator is accepted, and
// every other choice of check digits is refused (issue 4). Seeded, so every run is the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "helpers.h"
#include "validation/validador.h"

using T = TValTipoDocto;

namespace {

// One generator is shared by every test in the process, so the numbers a test draws depend on how
// many earlier tests drew from it.
std::mt19937& Rng() {
  static std::mt19937 rng(20260704);
  return rng;
}

// Picks one character of de uniformly. de must not be empty, as size() - 1 would wrap.
char Escolhe(const std::string& de) {
  std::uniform_int_distribution<size_t> d(0, de.size() - 1);
  return de[d(Rng())];
}

std::string Digitos(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(Escolhe("0123456789"));
  return s;
}

// Two-digit form of 0 to 99; for example, 7 gives 07.
std::string Dois(int i) { return std::string{static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)}; }

// Keeps the type and options already set on v and only swaps the document.
bool Aceito(TValidador& v, const std::string& doc) {
  v.SetDocumento(doc);
  return v.Validar();
}

// Two trailing check digits computed from DigitoEsperado; then all 100 pairs are tried.
void PropriedadeDoisDigitos(T tipo, const std::string& corpo, bool ajustar = false) {
  TValidador v;
  v.SetTipoDocto(tipo);
  v.SetExibeDigitoCorreto(true);
  v.SetAjustarTamanho(ajustar);
  // Starts from check digits 00. With ExibeDigitoCorreto on, DigitoEsperado is expected to hold
  // both computed digits afterwards.
  v.SetDocumento(corpo + "00");
  v.Validar();
  const std::string dv = v.DigitoEsperado();
  // Stops this body when two digits were not computed; the message is printed to show why.
  ASSERT_EQ(dv.size(), 2u) << corpo << ": " << v.UltimoErro();
  EXPECT_TRUE(Aceito(v, corpo + dv)) << corpo + dv << ": " << v.UltimoErro();
  for (int i = 0; i < 100; ++i) {
    if (Dois(i) == dv) continue;
    EXPECT_FALSE(Aceito(v, corpo + Dois(i))) << corpo + Dois(i);
  }
}

// One trailing check digit computed from DigitoEsperado; then all 10 digits are tried.
void PropriedadeUmDigito(T tipo, const std::string& corpo, const std::string& depois = "") {
  TValidador v;
  v.SetTipoDocto(tipo);
  // depois holds characters that follow the check digit, and is empty except for SUFRAMA.
  v.SetDocumento(corpo + "0" + depois);
  v.Validar();
  const std::string dv = v.DigitoEsperado();
  ASSERT_EQ(dv.size(), 1u) << corpo << ": " << v.UltimoErro();
  EXPECT_TRUE(Aceito(v, corpo + dv + depois)) << corpo + dv + depois << ": " << v.UltimoErro();
  for (char c = '0'; c <= '9'; ++c) {
    if (c == dv[0]) continue;
    EXPECT_FALSE(Aceito(v, corpo + c + depois)) << corpo + c + depois;
  }
}

}  // namespace

TEST(ValPropriedade, CPF) {
  for (int n = 0; n < 300; ++n) {
    std::string corpo = Digitos(9);
    if (corpo == std::string(9, corpo[0])) continue;  // repeated digits have their own rule
    PropriedadeDoisDigitos(T::docCPF, corpo);
  }
}

TEST(ValPropriedade, CNPJNumerico) {
  for (int n = 0; n < 300; ++n) {
    std::string corpo = Digitos(12);
    if (corpo == std::string(12, '0')) continue;  // fourteen zeros are refused outright
    PropriedadeDoisDigitos(T::docCNPJ, corpo);
  }
}

TEST(ValPropriedade, CNPJAlfanumerico) {
  const std::string kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int n = 0; n < 300; ++n) {
    std::string corpo;
    for (int i = 0; i < 12; ++i) corpo.push_back(Escolhe(kChars));
    if (corpo == std::string(12, '0')) continue;
    PropriedadeDoisDigitos(T::docCNPJ, corpo);
  }
}

TEST(ValPropriedade, PIS) {
  for (int n = 0; n < 300; ++n) PropriedadeUmDigito(T::docPIS, Digitos(10));
}

TEST(ValPropriedade, Cheque) {
  std::uniform_int_distribution<int> tam(0, 20);
  // Bodies of 0 to 20 digits. An empty one makes a one-digit cheque whose expected digit is 0.
  for (int n = 0; n < 300; ++n) PropriedadeUmDigito(T::docNumCheque, Digitos(tam(Rng())));
}

TEST(ValPropriedade, Cartao) {
  std::uniform_int_distribution<int> tam(1, 19);
  // Bodies of 1 to 19 digits, so whole numbers run from 2 to 20 digits, with both odd and even
  // lengths.
  for (int n = 0; n < 300; ++n) PropriedadeUmDigito(T::docCartaoCredito, Digitos(tam(Rng())));
}

// Against an independent Luhn, which doubles every second digit from the right.
TEST(ValPropriedade, CartaoLuhnDeReferencia) {
  auto luhn = [](const std::string& n) {
    int soma = 0;
    for (size_t i = 0; i < n.size(); ++i) {
      int d = n[n.size() - 1 - i] - '0';
      // i counts from the right, so the check digit is undoubled and i = 1 is the first doubled
      // digit. d * 2 - 9 equals the digit sum of a doubled value from 10 to 18; for example, 7
      // gives 14 and then 5.
      if (i % 2 == 1) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
      soma += d;
    }
    return soma % 10 == 0;
  };
  std::uniform_int_distribution<int> tam(1, 19);
  for (int n = 0; n < 2000; ++n) {
    // Whole numbers of random digits, with no check digit fixed, so both refused and accepted
    // numbers are compared.
    const std::string num = Digitos(tam(Rng()));
    EXPECT_EQ(Valida(T::docCartaoCredito, num).ok, luhn(num)) << num;
  }
}

TEST(ValPropriedade, Suframa) {
  std::uniform_int_distribution<int> tam(0, 4);
  // Characters after the 9th are not examined, so they may follow the check digit.
  for (int n = 0; n < 300; ++n) PropriedadeUmDigito(T::docSuframa, Digitos(8), Digitos(tam(Rng())));
}

TEST(ValPropriedade, GTIN) {
  TValidador v;
  v.SetTipoDocto(T::docGTIN);
  for (int tamanho : {8, 12, 13, 14}) {
    for (int n = 0; n < 200; ++n) {
      const std::string corpo = Digitos(tamanho - 1);
      // The digit comes from DigitoGTIN rather than a failed validation. Each refusal below must
      // report that same digit, which ties the two computations together.
      const std::string dv = v.DigitoGTIN(corpo);
      ASSERT_EQ(dv.size(), 1u);
      EXPECT_TRUE(Aceito(v, corpo + dv)) << corpo + dv;
      for (char c = '0'; c <= '9'; ++c) {
        if (c == dv[0]) continue;
        EXPECT_FALSE(Aceito(v, corpo + c)) << corpo + c;
        EXPECT_EQ(v.DigitoEsperado(), dv);
      }
    }
  }
}

// ---------------------------------------------------------------- state registrations

namespace {

// One registration format: a state and a pattern for Preenche to fill.
struct Modelo {
  const char* uf;
  // d a digit, X and Y the check digits, g {0,1,5}, r {1,7,8,9}, n [1-9], q [0-4], t {0,9},
  // u {1,2,3,9}; anything else stands for itself.
  const char* modelo;
};

// Patterns for every format; states with two formats appear twice. In BA's pattern Y precedes X,
// so the first digit computed is the last character.
const Modelo kModelos[] = {
    {"AC", "01ddddddX"},     {"AC", "01dddddddddXY"},  {"AL", "24ddddddX"},       {"AP", "03ddddddX"},
    {"AM", "ddddddddX"},     {"BA", "dddddddYX"},      {"CE", "0dddddddX"},       {"DF", "07dddddddddXY"},
    {"ES", "ddddddddX"},     {"GO", "1gddddddX"},      {"MA", "12ddddddX"},       {"MT", "ddddddddddX"},
    {"MS", "28ddddddX"},     {"MG", "dddddddddddXY"},  {"PA", "15ddddddX"},       {"PB", "16ddddddX"},
    {"PR", "ddddddddXY"},    {"PE", "18nddddddddddX"}, {"PE", "dddddddXY"},       {"PI", "19ddddddX"},
    {"RJ", "rddddddX"},      {"RN", "20ddddddX"},      {"RN", "20dddddddX"},      {"RS", "qddddddddX"},
    {"RO", "ndddddddX"},     {"RO", "dddddddddddddX"}, {"RR", "24ddddddX"},       {"SC", "ddddddddX"},
    {"SE", "ddddddddX"},     {"SP", "PddddddddXddd"},  {"SP", "ddddddddXddY"},    {"TO", "29tuddddddX"},
    {"TO", "ddddddddX"},
};

// Replaces each class letter with a random member and copies other characters, so fixed prefixes
// such as 29 or P stay as written.
std::string Preenche(const std::string& modelo) {
  std::string s;
  for (char c : modelo) {
    switch (c) {
      case 'd': s.push_back(Escolhe("0123456789")); break;
      case 'g': s.push_back(Escolhe("015")); break;
      case 'r': s.push_back(Escolhe("1789")); break;
      case 'n': s.push_back(Escolhe("123456789")); break;
      case 'q': s.push_back(Escolhe("01234")); break;
      case 't': s.push_back(Escolhe("09")); break;
      case 'u': s.push_back(Escolhe("1239")); break;
      default: s.push_back(c); break;  // X and Y stay as markers
    }
  }
  return s;
}

// Writes the given check digits at the marker positions. A copy is returned, so one base serves
// every candidate.
std::string ComDigitos(std::string s, char x, char y) {
  for (char& c : s) {
    if (c == 'X') c = x;
    else if (c == 'Y') c = y;
  }
  return s;
}

}  // namespace

TEST(ValPropriedade, InscricaoEstadualEveryFormat) {
  for (const Modelo& m : kModelos) {
    SCOPED_TRACE(std::string(m.uf) + " " + m.modelo);
    // A Y in the pattern means two check digits, fixed in two passes.
    const bool dois = std::string(m.modelo).find('Y') != std::string::npos;
    TValidador v;
    v.SetTipoDocto(T::docInscEst);
    v.SetComplemento(m.uf);
    v.SetExibeDigitoCorreto(true);
    // Every base starts from check digits 0 and 0 and keeps them wherever they turn out to be
    // right.
    for (int n = 0; n < 60; ++n) {
      const std::string base = Preenche(m.modelo);
      char x = '0', y = '0';
      if (!dois) {
        // With ExibeDigitoCorreto set, a refusal of X = 0 reports the computed X in
        // DigitoEsperado.
        if (!Aceito(v, ComDigitos(base, x, y))) {
          ASSERT_EQ(v.DigitoEsperado().size(), 1u) << base << ": " << v.UltimoErro();
          x = v.DigitoEsperado()[0];
        }
        EXPECT_TRUE(Aceito(v, ComDigitos(base, x, y))) << ComDigitos(base, x, y) << ": " << v.UltimoErro();
        for (char c = '0'; c <= '9'; ++c) {
          if (c == x) continue;
          EXPECT_FALSE(Aceito(v, ComDigitos(base, c, y))) << ComDigitos(base, c, y);
        }
        continue;
      }
      // Two digits: the first pass fixes X, the second Y. From (0, 0), the message's digit is
      // X's when the first pass failed, else Y's; try X first, then Y.
      if (!Aceito(v, ComDigitos(base, x, y))) {
        ASSERT_EQ(v.DigitoEsperado().size(), 1u) << base << ": " << v.UltimoErro();
        const char a = v.DigitoEsperado()[0];
        // If X = a now passes, Y was already right at 0.
        if (Aceito(v, ComDigitos(base, a, '0'))) {
          x = a;
        } else {
          ASSERT_EQ(v.DigitoEsperado().size(), 1u) << base << ": " << v.UltimoErro();
          const char b = v.DigitoEsperado()[0];
          // Otherwise the new refusal reports Y, so a and b are tried together.
          if (Aceito(v, ComDigitos(base, a, b))) {
            x = a;
            y = b;
          } else {
            x = '0';  // the first failure was the second pass
            y = a;
          }
        }
      }
      // The pair found must pass, and all 99 other pairs must fail.
      EXPECT_TRUE(Aceito(v, ComDigitos(base, x, y))) << ComDigitos(base, x, y) << ": " << v.UltimoErro();
      for (char cx = '0'; cx <= '9'; ++cx) {
        for (char cy = '0'; cy <= '9'; ++cy) {
          if (cx == x && cy == y) continue;
          EXPECT_FALSE(Aceito(v, ComDigitos(base, cx, cy))) << ComDigitos(base, cx, cy);
        }
      }
    }
  }
}
