// TValidador core: properties, normalisation, Validar, and the CPF and CNPJ checks.
// The other kinds are in documentos.cpp and inscricao_estadual.cpp.
#include "validador.h"

#include "texto.h"

using namespace validation::texto;

namespace {

// SetDocumento stores this as UltimoErro, so reading UltimoErro after changing the document but
// before calling Validar shows this text instead of an older result.
const char* const kValidarNaoChamada = "Função Validar não foi chamada";

bool EhLetraMaiuscula(char c) { return c >= 'A' && c <= 'Z'; }

// The shape of a CNPJ after the alphanumeric reform: 12 positions of digits or upper-case
// letters, then two numeric check digits. Purely numeric CNPJs are a special case of it.
bool FormatoCNPJ(const std::string& s) {
  // Only upper-case letters are accepted, but lower-case input still passes because
  // NormalizaDocumento has already upper-cased a-z before any check runs.
  if (s.size() != 14) return false;
  for (size_t i = 0; i < 12; ++i)
    if (!EhDigito(s[i]) && !EhLetraMaiuscula(s[i])) return false;
  return EhDigito(s[12]) && EhDigito(s[13]);
}

}  // namespace

// Any value outside the ten listed kinds falls through to "", which would leave the empty-document
// message without a label.
const char* RotuloTipoDocto(TValTipoDocto tipo) {
  switch (tipo) {
    case TValTipoDocto::docCPF: return "CPF";
    case TValTipoDocto::docCNPJ: return "CNPJ";
    case TValTipoDocto::docUF: return "UF";
    case TValTipoDocto::docInscEst: return "Inscrição Estadual";
    case TValTipoDocto::docNumCheque: return "Número de Cheque";
    case TValTipoDocto::docPIS: return "PIS";
    case TValTipoDocto::docCEP: return "CEP";
    case TValTipoDocto::docCartaoCredito: return "Número de Cartão";
    case TValTipoDocto::docSuframa: return "SUFRAMA";
    case TValTipoDocto::docGTIN: return "GTIN";
  }
  return "";
}

TValidador::TValidador() : calculadora_(std::make_unique<TCalcDigito>()) {
  calculadora_->PesoInicial = 2;
  calculadora_->PesoFinal = 9;
}

TValidador::~TValidador() = default;

void TValidador::SetDocumento(const std::string& v) {
  // Setting the same text again returns early, so the previous UltimoErro and DigitoEsperado stay
  // as they were.
  if (v == documento_) return;
  documento_ = v;
  ultimo_erro_ = kValidarNaoChamada;
  digito_esperado_.clear();
  documento_normalizado_ = NormalizaDocumento(documento_);
}

// IgnorarChar is matched before upper-casing, so a lower-case letter in it removes only the
// lower-case form; with the default "./-", " 123.456-7 " becomes "1234567".
std::string TValidador::NormalizaDocumento(const std::string& texto) const {
  std::string r;
  r.reserve(texto.size());
  for (char c : texto) {
    if (ignorar_char_.find(c) != std::string::npos) continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    r.push_back(c);
  }
  return Trim(r);
}

bool TValidador::Validar() {
  ultimo_erro_.clear();
  // The document is normalised again here, so a change to IgnorarChar made after SetDocumento
  // still applies.
  documento_normalizado_ = NormalizaDocumento(documento_);
  digito_esperado_.clear();

  if (documento_normalizado_.empty()) {
    // An empty document with PermiteVazio returns true before any check, and OnMsgErro is not
    // called.
    if (permite_vazio_) return true;
    ultimo_erro_ = std::string(RotuloTipoDocto(tipo_docto_)) + " não pode ser vazio.";
  }

  if (ultimo_erro_.empty()) {
    switch (tipo_docto_) {
      case TValTipoDocto::docCPF: ChecaCPF(); break;
      case TValTipoDocto::docCNPJ: ChecaCNPJ(); break;
      case TValTipoDocto::docUF: ChecaUF(documento_normalizado_); break;
      case TValTipoDocto::docInscEst: ChecaInscEstadual(); break;
      case TValTipoDocto::docNumCheque: ChecaCheque(); break;
      case TValTipoDocto::docPIS: ChecaPIS(); break;
      case TValTipoDocto::docCEP: ChecaCEP(); break;
      case TValTipoDocto::docCartaoCredito: ChecaCartao(); break;
      case TValTipoDocto::docSuframa: ChecaSuframa(); break;
      case TValTipoDocto::docGTIN: ChecaGTIN(); break;
    }
  }

  if (ultimo_erro_.empty()) return true;

  // The event runs before the throw, so a handler sees the message even when RaiseExcept is set.
  if (on_msg_erro_) on_msg_erro_(ultimo_erro_);
  if (raise_except_) throw EValidador(ultimo_erro_);
  return false;
}

void TValidador::ChecaCNPJ() {
  std::string& doc = documento_normalizado_;
  // Pads with zeros on the left or keeps the first 14 characters: "123" becomes "00000000000123".
  if (ajustar_tamanho_) doc = AjustaEsquerda(doc, 14);

  // Since the alphanumeric CNPJ (July 2026) the first 12
  // positions may also hold A-Z. Anything else keeps the usual message.
  if (!FormatoCNPJ(doc)) {
    ultimo_erro_ = "CNPJ deve ter 14 dígitos. (Apenas números)";
    return;
  }
  // All zeros would otherwise pass: the sum is 0, r is 0, and both check digits come out as 0.
  if (doc == "00000000000000") {
    ultimo_erro_ = "CNPJ inválido.";
    return;
  }

  TCalcDigito& calc = *calculadora_;
  calc.RestauraPadrao();
  // This is switched back off below, so later checks that share calculadora_ weigh letters as 0
  // again.
  calc.LetrasValemAscii = true;  // digits keep their values; A = 17 ... Z = 42
  calc.TextoDigitos = doc.substr(0, 12);
  calc.ExecutaCalculo();
  const int d1 = calc.DigitoResultante;
  // The second digit covers the 12 positions plus d1; the weights still run 2..9 from the right
  // and start over after 9.
  calc.TextoDigitos = doc.substr(0, 12) + std::to_string(d1);
  calc.ExecutaCalculo();
  const int d2 = calc.DigitoResultante;
  calc.LetrasValemAscii = false;
  digito_esperado_ = std::to_string(d1) + std::to_string(d2);

  if (doc[12] - '0' != d1 || doc[13] - '0' != d2) {
    ultimo_erro_ = "CNPJ inválido.";
    if (exibe_digito_correto_) ultimo_erro_ += ".. Digito calculado: " + digito_esperado_;
  }
}

void TValidador::ChecaCPF() {
  std::string& doc = documento_normalizado_;
  if (ajustar_tamanho_) doc = AjustaEsquerda(doc, 11);

  if (doc.size() != 11 || !SoDigitos(doc)) {
    ultimo_erro_ = "CPF deve ter 11 dígitos. (Apenas números)";
    return;
  }
  static const std::string kRepetidos =
      "11111111111.22222222222.33333333333.44444444444.55555555555.66666666666."
      "77777777777.88888888888.99999999999.00000000000";
  // A valid doc is 11 digits and has no '.', so it can match only one whole run of identical
  // digits.
  if (kRepetidos.find(doc) != std::string::npos) {
    ultimo_erro_ = "CPF inválido !";
    return;
  }

  TCalcDigito& calc = *calculadora_;
  // With weights 2..11, the 9 base digits take weights 2..10 and the 10 digits for the second
  // check take 2..11, so the weights never start over. PesoFinal stays at 11 afterwards until
  // another check calls RestauraPadrao.
  calc.PesoInicial = 2;  // no reset first: the CPF sets its own weights
  calc.PesoFinal = 11;
  calc.TextoDigitos = doc.substr(0, 9);
  calc.ExecutaCalculo();
  const int d1 = calc.DigitoResultante;
  calc.TextoDigitos = doc.substr(0, 9) + std::to_string(d1);
  calc.ExecutaCalculo();
  const int d2 = calc.DigitoResultante;
  digito_esperado_ = std::to_string(d1) + std::to_string(d2);

  if (doc[9] - '0' != d1 || doc[10] - '0' != d2) {
    ultimo_erro_ = "CPF inválido.";
    if (exibe_digito_correto_) ultimo_erro_ += ".. Dígito calculado: " + digito_esperado_;
  }
}
