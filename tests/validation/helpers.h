// Shared helpers for the validator tests.
#pragma once

#include <string>

#include "validation/validador.h"

// Each field feeds one TValidador setter in Valida. Leaving ignorar null skips SetIgnorarChar, so
// the validator's own set applies.
struct Opcoes {
  std::string complemento;
  bool ajustar = false;
  bool exibe = false;
  bool permite_vazio = false;
  const char* ignorar = nullptr;  // nullptr: keep the default "./-"
};

struct Resultado {
  bool ok;
  std::string erro;
  std::string digito;
  std::string normalizado;
};

// Builds a new validator for each call, so no setting or result carries over between rows. It
// applies every option, validates, then copies out the verdict, message, expected digit and
// normalised document.
inline Resultado Valida(TValTipoDocto tipo, const std::string& doc, const Opcoes& o = {}) {
  TValidador v;
  v.SetTipoDocto(tipo);
  v.SetComplemento(o.complemento);
  v.SetAjustarTamanho(o.ajustar);
  v.SetExibeDigitoCorreto(o.exibe);
  v.SetPermiteVazio(o.permite_vazio);
  if (o.ignorar) v.SetIgnorarChar(o.ignorar);
  v.SetDocumento(doc);
  const bool ok = v.Validar();
  return {ok, v.UltimoErro(), v.DigitoEsperado(), v.DocumentoNormalizado()};
}

// A table row: the document, its options, and the expected message ("" = valid).
struct Caso {
  std::string doc;
  std::string erro;
  Opcoes opcoes = {};
};

inline Opcoes Exibe() { Opcoes o; o.exibe = true; return o; }
inline Opcoes Ajustar() { Opcoes o; o.ajustar = true; return o; }
// Unlike Exibe and Ajustar, this sets the complement and can set both flags at once.
inline Opcoes UF(const std::string& uf, bool exibe = false, bool ajustar = false) {
  Opcoes o;
  o.complemento = uf;
  o.exibe = exibe;
  o.ajustar = ajustar;
  return o;
}
