// TValidador: Brazilian document validator.
//
// Takes a document as typed (with punctuation), normalises it, runs the check of its
// configured kind and reports the outcome as a boolean, a message (UltimoErro), the optional
// OnMsgErro event and, with RaiseExcept, an EValidador exception. Messages are UTF-8.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "calc_digito.h"
#include "platform/object.h"

// The "general error" that Validar raises when RaiseExcept is set; what() is the message.
// Derives from std::runtime_error, as the platform's own exception classes do.
class EValidador : public std::runtime_error {
 public:
  explicit EValidador(const std::string& mensagem) : std::runtime_error(mensagem) {}
};

enum class TValAboutInfo { valAbout };

// Base class of the validation components (on the platform's root class, which has no
// component class of its own); its one property carries no behaviour.
class TValComponent : public TObject {
 public:
  TValAboutInfo AboutInfo = TValAboutInfo::valAbout;
};

// In declaration order, ordinals 0 to 9.
enum class TValTipoDocto {
  docCPF,
  docCNPJ,
  docUF,
  docInscEst,
  docNumCheque,
  docPIS,
  docCEP,
  docCartaoCredito,
  docSuframa,
  docGTIN,
};

// OnMsgErro's type; its one parameter is Mensagem.
using TValidadorMsg = std::function<void(const std::string& Mensagem)>;

class TValidador : public TValComponent {
 public:
  TValidador();
  ~TValidador() override;
  TValidador(const TValidador&) = delete;
  TValidador& operator=(const TValidador&) = delete;

  // --- Published properties ---
  TValTipoDocto TipoDocto() const { return tipo_docto_; }
  void SetTipoDocto(TValTipoDocto v) { tipo_docto_ = v; }

  const std::string& Documento() const { return documento_; }
  // Same text: nothing happens. Otherwise stores it, UltimoErro := "Função Validar não foi
  // chamada", DigitoEsperado := "", DocumentoNormalizado := the normalised text.
  void SetDocumento(const std::string& v);

  const std::string& Complemento() const { return complemento_; }
  void SetComplemento(const std::string& v) { complemento_ = v; }

  bool ExibeDigitoCorreto() const { return exibe_digito_correto_; }
  void SetExibeDigitoCorreto(bool v) { exibe_digito_correto_ = v; }

  const std::string& IgnorarChar() const { return ignorar_char_; }
  void SetIgnorarChar(const std::string& v) { ignorar_char_ = v; }

  bool AjustarTamanho() const { return ajustar_tamanho_; }
  void SetAjustarTamanho(bool v) { ajustar_tamanho_ = v; }

  bool PermiteVazio() const { return permite_vazio_; }
  void SetPermiteVazio(bool v) { permite_vazio_ = v; }

  bool RaiseExcept() const { return raise_except_; }
  void SetRaiseExcept(bool v) { raise_except_ = v; }

  const TValidadorMsg& OnMsgErro() const { return on_msg_erro_; }
  void SetOnMsgErro(TValidadorMsg v) { on_msg_erro_ = std::move(v); }

  // --- Operations ---
  // Runs the check of TipoDocto; true when the document is valid. On failure calls OnMsgErro
  // (when assigned) with the message, then raises EValidador when RaiseExcept is set.
  bool Validar();

  // Check digit of a GTIN body (all characters but the check digit), as one character.
  std::string DigitoGTIN(const std::string& digitos) const;

  // --- Internal state, readable ---
  const std::string& DocumentoNormalizado() const { return documento_normalizado_; }
  const std::string& UltimoErro() const { return ultimo_erro_; }
  const std::string& DigitoEsperado() const { return digito_esperado_; }
  TCalcDigito& Calculadora() { return *calculadora_; }
  const TCalcDigito& Calculadora() const { return *calculadora_; }

  // The normalisation Validar applies: drops the characters of IgnorarChar, upper-cases
  // a-z, removes leading and trailing blanks and control characters.
  std::string NormalizaDocumento(const std::string& texto) const;

 private:
  void ChecaCPF();
  void ChecaCNPJ();
  void ChecaUF(const std::string& uf);
  void ChecaInscEstadual();
  void ChecaCheque();
  void ChecaPIS();
  void ChecaCEP();
  void ChecaCartao();
  void ChecaSuframa();
  void ChecaGTIN();

  TValTipoDocto tipo_docto_ = TValTipoDocto::docCPF;
  std::string documento_;
  std::string complemento_;
  bool exibe_digito_correto_ = false;
  std::string ignorar_char_ = "./-";
  bool ajustar_tamanho_ = false;
  bool permite_vazio_ = false;
  bool raise_except_ = false;
  TValidadorMsg on_msg_erro_;

  std::string documento_normalizado_;
  std::string ultimo_erro_;
  std::string digito_esperado_;
  std::unique_ptr<TCalcDigito> calculadora_;
};

// The label of a kind in the "não pode ser vazio." message ("CPF", "Inscrição Estadual", ...).
const char* RotuloTipoDocto(TValTipoDocto tipo);
