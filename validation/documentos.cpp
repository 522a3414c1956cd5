// TValidador checks other than CPF, CNPJ and the state registration: UF, cheque, PIS, CEP,
// card number, SUFRAMA and GTIN.

#include "texto.h"
#include "validador.h"

using namespace validation::texto;

namespace {

const char* const kListaUF = ",AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,RN,RS,RO,RR,SC,SP,SE,TO,EX,";

struct FaixaCEP {
  const char* primeiro;
  const char* ultimo;
  const char* uf;
};

// Eight-digit codes, compared as text, bounds inclusive.
const FaixaCEP kFaixasCEP[] = {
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

}  // namespace

void TValidador::ChecaUF(const std::string& uf) {
  if (std::string(kListaUF).find("," + uf + ",") == std::string::npos)
    ultimo_erro_ = "UF inválido: " + uf;
}

void TValidador::ChecaCheque() {
  const std::string& doc = documento_normalizado_;
  if (!SoDigitos(doc)) {
    ultimo_erro_ = "Digite apenas os números do Cheque";
    return;
  }
  TCalcDigito& calc = *calculadora_;
  calc.RestauraPadrao();
  calc.TextoDigitos = doc.substr(0, doc.size() - 1);
  calc.ExecutaCalculo();
  digito_esperado_ = std::to_string(calc.DigitoResultante);
  if (doc.back() - '0' != calc.DigitoResultante) {
    ultimo_erro_ = "Número de Cheque inválido.";
    if (exibe_digito_correto_) ultimo_erro_ += ".. Dígito correto: " + digito_esperado_;
  }
}

void TValidador::ChecaPIS() {
  std::string& doc = documento_normalizado_;
  if (ajustar_tamanho_) doc = AjustaEsquerda(doc, 11);
  if (doc.size() != 11 || !SoDigitos(doc)) {
    ultimo_erro_ = "PIS deve ter 11 dígitos. (Apenas números)";
    return;
  }
  TCalcDigito& calc = *calculadora_;
  calc.RestauraPadrao();
  calc.TextoDigitos = doc.substr(0, 10);
  calc.ExecutaCalculo();
  digito_esperado_ = std::to_string(calc.DigitoResultante);
  if (doc[10] - '0' != calc.DigitoResultante) {
    ultimo_erro_ = "PIS inválido.";
    if (exibe_digito_correto_) ultimo_erro_ += ".. Dígito calculado: " + digito_esperado_;
  }
}

void TValidador::ChecaCEP() {
  std::string& doc = documento_normalizado_;
  if (ajustar_tamanho_) doc = AjustaDireita(doc, 8);
  if (doc.size() != 8 || !SoDigitos(doc)) {
    ultimo_erro_ = "CEP deve ter 8 dígitos. (Apenas números)";
    return;
  }
  complemento_ = Trim(complemento_);
  if (!complemento_.empty()) {
    ChecaUF(complemento_);
    if (!ultimo_erro_.empty()) return;
  }
  for (const FaixaCEP& f : kFaixasCEP) {
    if (doc >= f.primeiro && doc <= f.ultimo && (complemento_.empty() || complemento_ == f.uf))
      return;
  }
  if (!complemento_.empty())
    ultimo_erro_ = "CEP inválido para " + complemento_ + " !";
  else
    ultimo_erro_ = "CEP inválido !";
}

void TValidador::ChecaCartao() {
  const std::string& doc = documento_normalizado_;
  if (!SoDigitos(doc)) {
    ultimo_erro_ = "Cartão deve ter apenas Números";
    return;
  }
  // Luhn: the doubling is anchored on the check digit, not the first character, so the
  // neighbour of the check digit is always doubled whatever the length (15-digit Amex).
  long long soma = 0;
  int fator = 2;
  for (size_t i = doc.size() - 1; i-- > 0;) {
    const int p = (doc[i] - '0') * fator;
    soma += p / 10 + p % 10;
    fator = (fator == 2) ? 1 : 2;
  }
  const int digito = static_cast<int>((10 - soma % 10) % 10);
  digito_esperado_ = std::to_string(digito);
  if (doc.back() - '0' != digito) {
    ultimo_erro_ = "Numero do Cartão Inválido.";
    if (exibe_digito_correto_) ultimo_erro_ += ".. Dígito calculado: " + digito_esperado_;
  }
}

void TValidador::ChecaSuframa() {
  const std::string& doc = documento_normalizado_;
  if (doc.size() < 9 || !SoDigitos(doc)) {
    ultimo_erro_ = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
    return;
  }
  TCalcDigito& calc = *calculadora_;
  calc.RestauraPadrao();
  calc.TextoDigitos = doc.substr(0, 8);
  calc.ExecutaCalculo();
  digito_esperado_ = std::to_string(calc.DigitoResultante);
  if (doc[8] - '0' != calc.DigitoResultante) {
    ultimo_erro_ = "Número SUFRAMA inválido.";
    if (exibe_digito_correto_) ultimo_erro_ += " Dígito calculado: " + digito_esperado_;
  }
}

std::string TValidador::DigitoGTIN(const std::string& digitos) const {
  // Padded on the left with "0" to 13; a digit weighs 3 at an odd position (1 to 13 from the
  // left of the padded text) and 1 at an even one. Counting from the right (rightmost = 1) is
  // the same for every text of up to 13 characters and keeps the GS1 rule for longer ones.
  long long soma = 0;
  const std::string texto = digitos.size() < 13 ? AjustaEsquerda(digitos, 13) : digitos;
  size_t pos_direita = 1;
  for (auto it = texto.rbegin(); it != texto.rend(); ++it, ++pos_direita)
    soma += ValorDigito(*it) * ((pos_direita % 2 == 1) ? 3 : 1);
  return std::to_string((10 - soma % 10) % 10);
}

void TValidador::ChecaGTIN() {
  const std::string& doc = documento_normalizado_;
  if (!SoDigitos(doc)) {
    ultimo_erro_ = "Código GTIN inválido, o código GTIN deve conter somente números.";
    return;
  }
  const size_t n = doc.size();
  if (n != 8 && n != 12 && n != 13 && n != 14) {
    ultimo_erro_ = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
    return;
  }
  const std::string digito = DigitoGTIN(doc.substr(0, n - 1));
  if (digito[0] != doc.back()) {
    ultimo_erro_ = "Código GTIN inválido.";
    digito_esperado_ = digito;  // the only check that sets it on failure alone
    if (exibe_digito_correto_) ultimo_erro_ += " Dígito calculado: " + digito;
  }
}
