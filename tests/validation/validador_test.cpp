// TValidador's properties, normalisation, Validar, and the CNPJ and CPF checks;
// TCalcDigito; and the alphanumeric CNPJ (issue 4).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "validation/calc_digito.h"
#include "validation/validador.h"

using T = TValTipoDocto;

// ---------------------------------------------------------------- TCalcDigito

TEST(ValCalcDigito, DefaultsAndReset) {
  // A fresh calculator starts with weights 2..9, result 0 and letters counting as zero;
  // RestauraPadrao is checked to bring back both weights after each was changed.
  TCalcDigito c;
  EXPECT_EQ(c.PesoInicial, 2);
  EXPECT_EQ(c.PesoFinal, 9);
  EXPECT_EQ(c.DigitoResultante, 0);
  EXPECT_FALSE(c.LetrasValemAscii);
  c.PesoInicial = 5;
  c.PesoFinal = 7;
  c.RestauraPadrao();
  EXPECT_EQ(c.PesoInicial, 2);
  EXPECT_EQ(c.PesoFinal, 9);
}

TEST(ValCalcDigito, CnpjDigits) {
  TCalcDigito c;
  // From the right the weights run 2..9 and then 2..5, so the sum is 2+0+0+0+18+21+24+18+4+6+4+5 =
  // 102; 102 mod 11 = 3, and 11 - 3 gives 8.
  c.TextoDigitos = "112223330001";
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 8);
  // With the first check digit appended, every earlier digit moves one weight along: the sum is
  // 120, 120 mod 11 = 10, and 11 - 10 gives 1, the second CNPJ check digit.
  c.TextoDigitos = "1122233300018";
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 1);
}

// Remainders 0 and 1 both give digit 0 and any other remainder r gives 11 - r; the cases below
// reach each branch, including the wrap back to weight 2 after 9.
TEST(ValCalcDigito, WeightsWrapAndRemainderMapping) {
  TCalcDigito c;
  // One digit 1 at each position from the right: weights 2..9 then 2 again.
  c.TextoDigitos = "100000000";  // the 9th from the right weighs 2 again: sum 2, r 2, digit 9
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 9);
  c.TextoDigitos = "10000000";  // weight 9: sum 9, digit 2
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 2);
  c.TextoDigitos = "";  // sum 0, r 0: digit 0
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 0);
  c.TextoDigitos = "6";  // 12 mod 11 = 1: digit 0
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 0);
  c.TextoDigitos = "5";  // 10: digit 1
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 1);
}

TEST(ValCalcDigito, CpfWeights) {
  TCalcDigito c;
  c.PesoInicial = 2;
  c.PesoFinal = 11;
  // Weights 2..11 from the right: 18+24+28+30+30+28+24+18+10 = 210, 210 mod 11 = 1, so the first
  // CPF digit is 0.
  c.TextoDigitos = "123456789";
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 0);
  // With that 0 appended the sum is 255, 255 mod 11 = 2, and 11 - 2 gives 9, making the CPF check
  // pair 09.
  c.TextoDigitos = "1234567890";
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 9);
}

TEST(ValCalcDigito, OuterBlanksTrimmedNonDigitsCountZero) {
  TCalcDigito a, b;
  // Outer blanks are trimmed before weighing, so the result matches the unpadded text traced in
  // CnpjDigits.
  a.TextoDigitos = "  112223330001  ";
  a.ExecutaCalculo();
  EXPECT_EQ(a.DigitoResultante, 8);
  // An inner non-digit counts 0 but still takes a weight.
  a.TextoDigitos = "11222333000A";
  b.TextoDigitos = "112223330000";
  a.ExecutaCalculo();
  b.ExecutaCalculo();
  EXPECT_EQ(a.DigitoResultante, b.DigitoResultante);
  // The two non-ASCII bytes each take their own weight, which is why the matching text has two
  // zeros between the ones rather than one.
  a.TextoDigitos = "1\xC3\xA7" "1";  // non-ASCII bytes count 0
  b.TextoDigitos = "1001";
  a.ExecutaCalculo();
  b.ExecutaCalculo();
  EXPECT_EQ(a.DigitoResultante, b.DigitoResultante);
}

// Letter values apply only to A..Z and only while the flag is on; the flag is read on each
// ExecutaCalculo, so flipping it on the same text changes the digit.
TEST(ValCalcDigito, LettersWorthAsciiMinus48OnlyWhenAsked) {
  TCalcDigito c;
  c.TextoDigitos = "A";  // 17 * 2 = 34, r 1: digit 0
  c.LetrasValemAscii = true;
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 0);
  c.TextoDigitos = "B";  // 18 * 2 = 36, r 3: digit 8
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 8);
  c.LetrasValemAscii = false;  // B counts 0
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 0);
  c.LetrasValemAscii = true;
  c.TextoDigitos = "b";  // lower case is not a CNPJ letter: 0
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 0);
}

TEST(ValCalcDigito, FinalBelowInitialDoesNotHang) {
  TCalcDigito c;
  c.PesoInicial = 5;
  // When the weight passes PesoFinal it goes back to PesoInicial, so with the final weight below
  // the initial one, every position gets the initial weight and the loop still ends.
  c.PesoFinal = 3;  // every weight is 5
  c.TextoDigitos = "11";
  c.ExecutaCalculo();
  EXPECT_EQ(c.DigitoResultante, 1);  // 10 mod 11 = 10: 11 - 10
}

// ---------------------------------------------------------------- component

TEST(ValValidador, Defaults) {
  // Defaults: CPF kind, empty texts, "./-" ignored, every flag off, no OnMsgErro handler set, and
  // a calculator with weights 2..9.
  TValidador v;
  EXPECT_EQ(v.TipoDocto(), T::docCPF);
  EXPECT_EQ(v.Documento(), "");
  EXPECT_EQ(v.Complemento(), "");
  EXPECT_FALSE(v.ExibeDigitoCorreto());
  EXPECT_EQ(v.IgnorarChar(), "./-");
  EXPECT_FALSE(v.AjustarTamanho());
  EXPECT_FALSE(v.PermiteVazio());
  EXPECT_FALSE(v.RaiseExcept());
  EXPECT_FALSE(static_cast<bool>(v.OnMsgErro()));
  EXPECT_EQ(v.DocumentoNormalizado(), "");
  EXPECT_EQ(v.UltimoErro(), "");
  EXPECT_EQ(v.DigitoEsperado(), "");
  EXPECT_EQ(v.Calculadora().PesoInicial, 2);
  EXPECT_EQ(v.Calculadora().PesoFinal, 9);
  EXPECT_EQ(v.AboutInfo, TValAboutInfo::valAbout);
}

TEST(ValValidador, KindOrdinals) {
  // The ordinals are pinned 0..9 in declaration order, so anything that stores or compares kinds
  // as integers keeps matching.
  EXPECT_EQ(static_cast<int>(T::docCPF), 0);
  EXPECT_EQ(static_cast<int>(T::docCNPJ), 1);
  EXPECT_EQ(static_cast<int>(T::docUF), 2);
  EXPECT_EQ(static_cast<int>(T::docInscEst), 3);
  EXPECT_EQ(static_cast<int>(T::docNumCheque), 4);
  EXPECT_EQ(static_cast<int>(T::docPIS), 5);
  EXPECT_EQ(static_cast<int>(T::docCEP), 6);
  EXPECT_EQ(static_cast<int>(T::docCartaoCredito), 7);
  EXPECT_EQ(static_cast<int>(T::docSuframa), 8);
  EXPECT_EQ(static_cast<int>(T::docGTIN), 9);
}

TEST(ValValidador, DocumentoSetterResetsState) {
  TValidador v;
  v.SetTipoDocto(T::docCNPJ);
  v.SetDocumento("11.222.333/0001-82");
  // Setting Documento normalises it at once and puts the not-called message in UltimoErro until
  // Validar runs.
  EXPECT_EQ(v.UltimoErro(), "Função Validar não foi chamada");
  EXPECT_EQ(v.DocumentoNormalizado(), "11222333000182");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.UltimoErro(), "CNPJ inválido.");
  // DigitoEsperado holds the computed check digits even when the typed ones are wrong, here 81
  // against 82.
  EXPECT_EQ(v.DigitoEsperado(), "81");

  // The same text again: nothing happens.
  v.SetDocumento("11.222.333/0001-82");
  EXPECT_EQ(v.UltimoErro(), "CNPJ inválido.");
  EXPECT_EQ(v.DigitoEsperado(), "81");

  // A new text: reset.
  v.SetDocumento("11.222.333/0001-81");
  EXPECT_EQ(v.UltimoErro(), "Função Validar não foi chamada");
  EXPECT_EQ(v.DigitoEsperado(), "");
  EXPECT_EQ(v.DocumentoNormalizado(), "11222333000181");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.UltimoErro(), "");
  EXPECT_EQ(v.DigitoEsperado(), "81");

  // The outcome stays until Documento changes or Validar runs again.
  v.SetComplemento("SP");
  EXPECT_EQ(v.UltimoErro(), "");
}

TEST(ValValidador, ValidarNormalisesWithCurrentIgnorarChar) {
  TValidador v;
  v.SetTipoDocto(T::docCNPJ);
  // Normalisation at set time uses the default IgnorarChar, which keeps spaces, so the normalised
  // text still has them.
  v.SetDocumento("11 222 333 0001 81");
  EXPECT_EQ(v.DocumentoNormalizado(), "11 222 333 0001 81");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.UltimoErro(), "CNPJ deve ter 14 dígitos. (Apenas números)");
  // Validar normalises again with the current IgnorarChar, so changing it after SetDocumento is
  // enough for the same text to pass.
  v.SetIgnorarChar(" ");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.DocumentoNormalizado(), "11222333000181");
}

TEST(ValValidador, Normalisation) {
  TValidador v;
  // Outer blanks are trimmed, each IgnorarChar character is dropped, and a-z are upper-cased; the
  // inner blank stays.
  EXPECT_EQ(v.NormalizaDocumento("  ab.c-d/e f  "), "ABCDE F");
  // Tabs, line ends and the other control bytes count as blanks at the ends and are trimmed with
  // the spaces.
  EXPECT_EQ(v.NormalizaDocumento("\t\r\n 123 \x01\x7F"), "123");
  EXPECT_EQ(v.NormalizaDocumento("..//--"), "");
  // The blanks left between dropped characters are trimmed too, so the trimming happens after the
  // removal and the result is empty.
  EXPECT_EQ(v.NormalizaDocumento(" . / - "), "");
  // Only a-z are upper-cased; other bytes (UTF-8 here) pass through unchanged.
  EXPECT_EQ(v.NormalizaDocumento("s\xC3\xA3o"), "S\xC3\xA3O");
  EXPECT_EQ(v.NormalizaDocumento("\xC3\x87"), "\xC3\x87");
  // An empty IgnorarChar drops nothing, leaving separators in place.
  v.SetIgnorarChar("");
  EXPECT_EQ(v.NormalizaDocumento("1.2-3/4"), "1.2-3/4");
  v.SetIgnorarChar("x ");
  EXPECT_EQ(v.NormalizaDocumento(" 1x2 X3 "), "12X3");  // dropped before upper-casing
}

TEST(ValValidador, EmptyDocumentLabelsPerKind) {
  const std::vector<std::pair<T, std::string>> casos = {
      {T::docCPF, "CPF não pode ser vazio."},
      {T::docCNPJ, "CNPJ não pode ser vazio."},
      {T::docUF, "UF não pode ser vazio."},
      {T::docInscEst, "Inscrição Estadual não pode ser vazio."},
      {T::docNumCheque, "Número de Cheque não pode ser vazio."},
      {T::docPIS, "PIS não pode ser vazio."},
      {T::docCEP, "CEP não pode ser vazio."},
      {T::docCartaoCredito, "Número de Cartão não pode ser vazio."},
      {T::docSuframa, "SUFRAMA não pode ser vazio."},
      {T::docGTIN, "GTIN não pode ser vazio."},
  };
  // Each kind has its own label in the empty message; blank, tab-only and separator-only inputs
  // all normalise to empty, and PermiteVazio turns every one of them into success with no error.
  for (const auto& [tipo, msg] : casos) {
    SCOPED_TRACE(msg);
    for (const char* doc : {"", "  .   .   /    -  ", "\t", "./-"}) {
      auto r = Valida(tipo, doc);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.erro, msg);
      // No check digit is computed for an empty document.
      EXPECT_EQ(r.digito, "");
      Opcoes o;
      o.permite_vazio = true;
      r = Valida(tipo, doc, o);
      EXPECT_TRUE(r.ok);
      EXPECT_EQ(r.erro, "");
    }
  }
}

TEST(ValValidador, EmptyWithAjustarIsStillEmpty) {
  // Emptiness is decided before the kind's padding.
  auto r = Valida(T::docCNPJ, "", Ajustar());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erro, "CNPJ não pode ser vazio.");
}

TEST(ValValidador, OnMsgErroAndRaiseExcept) {
  TValidador v;
  std::vector<std::string> recebidas;
  // OnMsgErro receives each failure message and is never called on success.
  v.SetOnMsgErro([&](const std::string& m) { recebidas.push_back(m); });
  v.SetTipoDocto(T::docCPF);
  v.SetDocumento("123.456.789-09");
  EXPECT_TRUE(v.Validar());
  EXPECT_TRUE(recebidas.empty());

  // A CPF of one repeated digit gets its own message, ending in " !", distinct from the checksum
  // failure's "CPF inválido.".
  v.SetDocumento("111.111.111-11");
  EXPECT_FALSE(v.Validar());
  ASSERT_EQ(recebidas.size(), 1u);
  EXPECT_EQ(recebidas[0], "CPF inválido !");

  v.SetRaiseExcept(true);
  try {
    v.Validar();
    FAIL() << "no exception";
  } catch (const EValidador& e) {
    EXPECT_STREQ(e.what(), "CPF inválido !");
  }
  ASSERT_EQ(recebidas.size(), 2u);  // the event runs before the raise
  EXPECT_EQ(v.UltimoErro(), "CPF inválido !");

  // A std::runtime_error too, and nothing is raised for a valid document.
  v.SetDocumento("");
  // EValidador is caught here as std::runtime_error, and an empty document raises while
  // PermiteVazio is off.
  EXPECT_THROW(v.Validar(), std::runtime_error);
  v.SetPermiteVazio(true);
  EXPECT_NO_THROW(EXPECT_TRUE(v.Validar()));
  v.SetDocumento("529.982.247-25");
  EXPECT_NO_THROW(EXPECT_TRUE(v.Validar()));
}

TEST(ValValidador, WindowConfigurationRaisesNothing) {
  // The branch window: defaults plus docCNPJ and "./-".
  TValidador v;
  v.SetTipoDocto(T::docCNPJ);
  v.SetIgnorarChar("./-");
  v.SetDocumento("11.222.333/0001-99");
  // With RaiseExcept left off, an invalid CNPJ only makes Validar return false.
  EXPECT_NO_THROW(EXPECT_FALSE(v.Validar()));
}

// ---------------------------------------------------------------- CNPJ

TEST(ValCNPJ, Table) {
  const std::string kForma = "CNPJ deve ter 14 dígitos. (Apenas números)";
  // Exibe() appends the computed digits to the checksum message; Ajustar() pads short input with
  // leading zeros and cuts long input to fourteen characters; inner blanks, commas and non-ASCII
  // bytes fail the shape check whatever the digits.
  const std::vector<Caso> casos = {
      // Edge cases.
      {"11.222.333/0001-81", ""},
      {"11222333000181", ""},
      {"11.222.333/0001-82", "CNPJ inválido."},
      {"11.222.333/0001-82", "CNPJ inválido... Digito calculado: 81", Exibe()},
      {"11.222.333/0001-71", "CNPJ inválido... Digito calculado: 81", Exibe()},
      {"00.000.000/0000-00", "CNPJ inválido."},
      {"00.000.000/0000-00", "CNPJ inválido.", Exibe()},  // refused before any digit
      {"11.111.111/1111-11", "CNPJ inválido."},
      {"11.111.111/1111-11", "CNPJ inválido... Digito calculado: 80", Exibe()},
      {"11.111.111/1111-80", ""},  // no other repeated-digit number is refused as such
      {"22.222.222/2222-22", "CNPJ inválido."},
      {"112223330001815", kForma},
      {"11222333000181A", kForma},
      {"11222333000181A", "", Ajustar()},
      // Published numbers of well-known companies.
      {"33.000.167/0001-01", ""},  // Petrobras
      {"00.000.000/0001-91", ""},  // Banco do Brasil
      {"00.360.305/0001-04", ""},  // Caixa Econômica Federal
      {"60.701.190/0001-04", ""},  // Itaú Unibanco
      {"33.000.167/0001-02", "CNPJ inválido."},
      // Length and shape.
      {"1122233300018", kForma},
      {"191", kForma},
      {"191", "", Ajustar()},             // padded to 00000000000191
      {"0001-91", "", Ajustar()},
      {"11 222 333 0001 81", kForma},     // inner blanks stay
      {"  11.222.333/0001-81  ", ""},     // outer blanks go
      {"11,222,333/0001-81", kForma},
      {"11.222.333/0001-8\xC3\xA7", kForma},
      {"\xC3\xA7\xC3\xA7" "222333000181", kForma},
      {"0", "CNPJ inválido.", Ajustar()},  // padded to fourteen zeros
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.doc + (c.opcoes.ajustar ? " ajustar" : "") + (c.opcoes.exibe ? " exibe" : ""));
    // A case passes when ok is true exactly where the expected error text is empty, and the
    // message must match word for word.
    auto r = Valida(T::docCNPJ, c.doc, c.opcoes);
    EXPECT_EQ(r.ok, c.erro.empty());
    EXPECT_EQ(r.erro, c.erro);
  }
}

TEST(ValCNPJ, ExpectedDigitsAndAdjustedText) {
  auto r = Valida(T::docCNPJ, "11.222.333/0001-81");
  EXPECT_EQ(r.digito, "81");
  r = Valida(T::docCNPJ, "00.000.000/0000-00");
  EXPECT_EQ(r.digito, "");  // refused before computing
  r = Valida(T::docCNPJ, "191", Ajustar());
  EXPECT_EQ(r.normalizado, "00000000000191");
  // Ajustar cuts the extra trailing character, leaving the fourteen that then validate.
  r = Valida(T::docCNPJ, "11222333000181A", Ajustar());
  EXPECT_EQ(r.normalizado, "11222333000181");
  // Text that fails the shape check leaves no expected digits.
  r = Valida(T::docCNPJ, "abc");
  EXPECT_EQ(r.digito, "");
}

TEST(ValCNPJ, ResetsCalculatorWeights) {
  TValidador v;
  // Weights set by hand beforehand do not survive a CNPJ validation: afterwards the calculator is
  // at 2..9 with letters counting zero.
  v.Calculadora().PesoInicial = 2;
  v.Calculadora().PesoFinal = 11;
  v.SetTipoDocto(T::docCNPJ);
  v.SetDocumento("11.222.333/0001-81");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.Calculadora().PesoFinal, 9);
  EXPECT_FALSE(v.Calculadora().LetrasValemAscii);
}

// ---------------------------------------------------------------- alphanumeric CNPJ

TEST(ValCNPJAlfanumerico, PublishedExample) {
  // The federal revenue service's example: 12.ABC.345/01DE-35.
  auto r = Valida(T::docCNPJ, "12.ABC.345/01DE-35");
  EXPECT_TRUE(r.ok) << r.erro;
  EXPECT_EQ(r.digito, "35");
  // The same number without separators passes, since separators are only removed during
  // normalisation.
  EXPECT_TRUE(Valida(T::docCNPJ, "12ABC34501DE35").ok);
  EXPECT_TRUE(Valida(T::docCNPJ, "12.abc.345/01de-35").ok);  // normalisation upper-cases
}

TEST(ValCNPJAlfanumerico, WrongCheckDigits) {
  auto r = Valida(T::docCNPJ, "12.ABC.345/01DE-36");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erro, "CNPJ inválido.");
  // The expected digits are still computed when the typed ones are wrong.
  EXPECT_EQ(r.digito, "35");
  r = Valida(T::docCNPJ, "12.ABC.345/01DE-53", Exibe());
  // The CNPJ message spells "Digito" without an accent, while the CPF one spells "Dígito".
  EXPECT_EQ(r.erro, "CNPJ inválido... Digito calculado: 35");
  // A letter changed: the digits change with it.
  r = Valida(T::docCNPJ, "12.ABD.345/01DE-35", Exibe());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.digito, "35");
}

TEST(ValCNPJAlfanumerico, LetterValues) {
  // Each letter is worth its ASCII code minus 48: "A" in the last body position (weight 2)
  // gives 34 where "0" gives 0, and so on. Check a few against a hand computation.
  // Body 00000000000A: d1: 17*2 = 34, r 1 -> 0; d2: 17*3 + 0*2 = 51, r 7 -> 4.
  EXPECT_TRUE(Valida(T::docCNPJ, "00000000000A04").ok);
  // Body 00000000000Z: d1: 42*2 = 84, r 7 -> 4; d2: 42*3 + 4*2 = 134, r 2 -> 9.
  EXPECT_TRUE(Valida(T::docCNPJ, "00000000000Z49").ok);
  // Body A00000000000: weight 5 then 6: d1: 85, r 8 -> 3; d2: 102 + 3*2 = 108, r 9 -> 2.
  EXPECT_TRUE(Valida(T::docCNPJ, "A0000000000032").ok);
}

TEST(ValCNPJAlfanumerico, ShapeKeepsTheUsualMessage) {
  const std::string kForma = "CNPJ deve ter 14 dígitos. (Apenas números)";
  // Letters are accepted only in the twelve body positions; check digits must be digits, and
  // blanks, other symbols or non-ASCII bytes give the same message as a numeric CNPJ of the wrong
  // shape.
  for (const char* doc : {"12ABC34501DE3A",   // letters in the check digits
                          "12ABC34501DEA5",
                          "12ABC34501DE3",    // 13
                          "12ABC34501DE355",  // 15
                          "12ABC34501D#35",   // other characters
                          "12ABC 34501DE35",
                          "12\xC3\x87" "BC34501DE35"}) {
    SCOPED_TRACE(doc);
    auto r = Valida(T::docCNPJ, doc);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erro, kForma);
  }
  // AjustarTamanho cuts and pads as for numeric ones.
  EXPECT_TRUE(Valida(T::docCNPJ, "12ABC34501DE355", Ajustar()).ok);
  // Padded with one leading zero this becomes 00000000000A04, the body traced in LetterValues.
  EXPECT_TRUE(Valida(T::docCNPJ, "0000000000A04", Ajustar()).ok);
}

// ---------------------------------------------------------------- CPF

TEST(ValCPF, Table) {
  const std::string kForma = "CPF deve ter 11 dígitos. (Apenas números)";
  // Exibe shows both CPF digits with a leading zero, as in 09; repeated-digit numbers keep the "
  // !" message even with Exibe, and "0" padded to eleven zeros falls under that same rule.
  const std::vector<Caso> casos = {
      {"123.456.789-09", ""},
      {"12345678909", ""},
      {"529.982.247-25", ""},  // widely published example
      {"012.345.678-90", ""},
      {"123.456.789-00", "CPF inválido."},
      {"123.456.789-00", "CPF inválido... Dígito calculado: 09", Exibe()},
      {"529.982.247-52", "CPF inválido... Dígito calculado: 25", Exibe()},
      {"111.111.111-11", "CPF inválido !"},
      {"000.000.000-00", "CPF inválido !"},
      {"999.999.999-99", "CPF inválido !", Exibe()},
      {"1234567890", kForma},
      {"123456789091", kForma},
      {"1234567890X", kForma},
      {"123 456 789 09", kForma},
      {"1234567890", "", Ajustar()},    // 01234567890
      {"123456789091", "", Ajustar()},  // cut to 12345678909
      {"123456789001", "CPF inválido.", Ajustar()},  // cut to 12345678900
      {"", "CPF não pode ser vazio.", Ajustar()},
      {"0", "CPF inválido !", Ajustar()},  // padded to eleven zeros
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.doc + (c.opcoes.ajustar ? " ajustar" : "") + (c.opcoes.exibe ? " exibe" : ""));
    auto r = Valida(T::docCPF, c.doc, c.opcoes);
    EXPECT_EQ(r.ok, c.erro.empty());
    EXPECT_EQ(r.erro, c.erro);
  }
}

TEST(ValCPF, AllRepeatedDigitsRefused) {
  // All ten repeated-digit numbers are refused before any computation, so no expected digits are
  // left.
  for (char d = '0'; d <= '9'; ++d) {
    auto r = Valida(T::docCPF, std::string(11, d));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erro, "CPF inválido !");
    EXPECT_EQ(r.digito, "");
  }
}

TEST(ValCPF, SetsWeightsWithoutReset) {
  // Unlike CNPJ, CPF validation sets the weights to 2..11 and does not restore them, so later
  // direct use of Calculadora starts from those weights.
  TValidador v;
  v.SetTipoDocto(T::docCPF);
  v.SetDocumento("123.456.789-09");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.DigitoEsperado(), "09");
  EXPECT_EQ(v.Calculadora().PesoInicial, 2);
  EXPECT_EQ(v.Calculadora().PesoFinal, 11);  // stays as the CPF left it
}
