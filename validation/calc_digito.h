// TCalcDigito: weighted modulo-11 check digit.
#pragma once

#include <cstdint>
#include <string>

class TCalcDigito {
 public:
  std::string TextoDigitos;     // the digits to weigh
  int32_t PesoInicial = 2;      // first weight
  int32_t PesoFinal = 9;        // last weight before the weights start over
  int32_t DigitoResultante = 0; // the computed digit, 0 to 9

  // For the alphanumeric CNPJ: when true, an upper-case letter
  // A-Z is worth its ASCII code minus 48 (A = 17 ... Z = 42) instead of 0. Digits are worth
  // their value either way; every other character is worth 0. Off by default; the CNPJ
  // check switches it on for its own computation only.
  bool LetrasValemAscii = false;

  // PesoInicial := 2, PesoFinal := 9.
  void RestauraPadrao();

  // Computes DigitoResultante from TextoDigitos: outer blanks removed; from the last character
  // to the first, sum += value * weight, the weight running PesoInicial..PesoFinal and starting
  // over; r := sum mod 11; digit 0 when r is 0 or 1, otherwise 11 - r.
  void ExecutaCalculo();
};
