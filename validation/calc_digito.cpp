#include "calc_digito.h"

#include "texto.h"

void TCalcDigito::RestauraPadrao() {
  PesoInicial = 2;
  PesoFinal = 9;
}

void TCalcDigito::ExecutaCalculo() {
  using namespace validation::texto;
  const std::string texto = TrimEspacos(TextoDigitos);
  int64_t soma = 0;
  int64_t peso = PesoInicial;
  for (auto it = texto.rbegin(); it != texto.rend(); ++it) {
    const char c = *it;
    int64_t valor = 0;
    if (EhDigito(c))
      valor = c - '0';
    else if (LetrasValemAscii && c >= 'A' && c <= 'Z')
      valor = c - '0';
    soma += valor * peso;
    ++peso;
    if (peso > PesoFinal) peso = PesoInicial;
  }
  // soma is never negative with non-negative weights; with a negative PesoInicial the
  // remainder could be, so bring it into 0..10 before mapping it.
  int64_t r = soma % 11;
  if (r < 0) r += 11;
  DigitoResultante = (r == 0 || r == 1) ? 0 : static_cast<int32_t>(11 - r);
}
