// TValidador::ChecaInscEstadual: state tax registrations of every state.
#include <cstdio>
#include <string>
#include <vector>

#include "texto.h"
#include "validador.h"

using namespace validation::texto;

namespace {

// Fourteen weight rows of fourteen weights; weight i applies to the i-th character counted
// from the right of the registration (i = 1 is the last character).
constexpr int kPesos[14][14] = {
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},    // 1
    {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5},    // 2
    {2, 0, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},    // 3
    {0, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0},    // 4
    {0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0},    // 5
    {0, 2, 3, 4, 5, 6, 7, 0, 0, 8, 9, 0, 0, 0},    // 6
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5},    // 7
    {0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 8},    // 8
    {0, 0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7},    // 9
    {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 0},    // 10
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 0},  // 11
    {0, 0, 0, 0, 10, 8, 7, 6, 5, 4, 3, 1, 0, 0},   // 12
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3, 0, 0},   // 13
    // PE 9-digit first check digit: 8 down to 2 over the 7 base digits. Row 9 differs only
    // in the first character's weight (2), which PR needs and PE must not use.
    {0, 0, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0},    // 14
};

// How one check digit is computed: rule letters, modulus and weight row (1 to 14).
struct RegraDigito {
  const char* regra;
  int modulo;
  int linha;
};

// How a format is chosen among the state's formats.
enum class Escolha {
  Unico,       // the state's only format
  PorTamanho,  // the document's length equals the format's
  Senao,       // any length not taken by a PorTamanho format of the state (TO)
  PrimeiroP,   // the document starts with "P" (SP rural)
  PrimeiroNaoP // the document does not start with "P" (SP)
};

struct FormatoIE {
  const char* uf;
  Escolha escolha;
  // Positions from left to right, blank-separated: d any digit, a digit or letter standing
  // for itself, {a,b,...} one of the listed digits, [a-b] a digit in that range, X and Y the
  // check digits.
  const char* formato;
  RegraDigito primeiro;
  RegraDigito segundo;  // linha 0: no second digit
  int dez_da;           // the digit that replaces a result of 10
  int onze_da;          // the digit that replaces a result of 11
};

constexpr RegraDigito kNenhum{"", 0, 0};
constexpr RegraDigito kE111{"E", 11, 1};

const FormatoIE kFormatos[] = {
    {"AC", Escolha::PorTamanho, "0 1 d d d d d d X", kE111, kNenhum, 0, 0},
    {"AC", Escolha::PorTamanho, "0 1 d d d d d d d d d X Y", {"E", 11, 2}, kE111, 0, 0},
    {"AL", Escolha::Unico, "2 4 d d d d d d X", {"BD", 11, 1}, kNenhum, 0, 0},
    // AP: rule and 11-gives value depend on the number (see RegrasEspeciais).
    {"AP", Escolha::Unico, "0 3 d d d d d d X", {"CE", 11, 1}, kNenhum, 0, 0},
    {"AM", Escolha::Unico, "d d d d d d d d X", kE111, kNenhum, 0, 0},
    // BA: the modulus of both digits is 10 or 11 (see RegrasEspeciais).
    {"BA", Escolha::Unico, "d d d d d d d Y X", {"E", 11, 2}, {"E", 11, 3}, 0, 0},
    {"CE", Escolha::Unico, "0 d d d d d d d X", kE111, kNenhum, 0, 0},
    {"DF", Escolha::Unico, "0 7 d d d d d d d d d X Y", {"E", 11, 2}, kE111, 0, 0},
    {"ES", Escolha::Unico, "d d d d d d d d X", kE111, kNenhum, 0, 0},
    // GO: the 10-gives value is 1 for a range of numbers (see RegrasEspeciais).
    {"GO", Escolha::Unico, "1 {0,1,5} d d d d d d X", kE111, kNenhum, 0, 0},
    {"MA", Escolha::Unico, "1 2 d d d d d d X", kE111, kNenhum, 0, 0},
    {"MT", Escolha::Unico, "d d d d d d d d d d X", kE111, kNenhum, 0, 0},
    {"MS", Escolha::Unico, "2 8 d d d d d d X", kE111, kNenhum, 0, 0},
    {"MG", Escolha::Unico, "d d d d d d d d d d d X Y", {"AE", 10, 10}, {"E", 11, 11}, 0, 0},
    {"PA", Escolha::Unico, "1 5 d d d d d d X", kE111, kNenhum, 0, 0},
    {"PB", Escolha::Unico, "1 6 d d d d d d X", kE111, kNenhum, 0, 0},
    {"PR", Escolha::Unico, "d d d d d d d d X Y", {"E", 11, 9}, {"E", 11, 8}, 0, 0},
    {"PE", Escolha::PorTamanho, "1 8 [1-9] d d d d d d d d d d X", {"E", 11, 7}, kNenhum, 0, 1},
    {"PE", Escolha::PorTamanho, "d d d d d d d X Y", {"E", 11, 14}, {"E", 11, 7}, 0, 0},
    {"PI", Escolha::Unico, "1 9 d d d d d d X", kE111, kNenhum, 0, 0},
    {"RJ", Escolha::Unico, "{1,7,8,9} d d d d d d X", {"E", 11, 8}, kNenhum, 0, 0},
    {"RN", Escolha::PorTamanho, "2 0 d d d d d d X", {"BD", 11, 1}, kNenhum, 0, 0},
    {"RN", Escolha::PorTamanho, "2 0 d d d d d d d X", {"BD", 11, 11}, kNenhum, 0, 0},
    {"RS", Escolha::Unico, "[0-4] d d d d d d d d X", kE111, kNenhum, 0, 0},
    {"RO", Escolha::PorTamanho, "[1-9] d d d d d d d X", {"E", 11, 4}, kNenhum, 0, 1},
    {"RO", Escolha::PorTamanho, "d d d d d d d d d d d d d X", kE111, kNenhum, 0, 1},
    {"RR", Escolha::Unico, "2 4 d d d d d d X", {"D", 9, 5}, kNenhum, 0, 0},
    {"SC", Escolha::Unico, "d d d d d d d d X", kE111, kNenhum, 0, 0},
    {"SE", Escolha::Unico, "d d d d d d d d X", kE111, kNenhum, 0, 0},
    {"SP", Escolha::PrimeiroP, "P d d d d d d d d X d d d", {"D", 11, 12}, kNenhum, 0, 0},
    {"SP", Escolha::PrimeiroNaoP, "d d d d d d d d X d d Y", {"D", 11, 12}, {"D", 11, 13}, 0, 0},
    {"TO", Escolha::PorTamanho, "2 9 {0,9} {1,2,3,9} d d d d d d X", {"E", 11, 6}, kNenhum, 0, 0},
    {"TO", Escolha::Senao, "d d d d d d d d X", kE111, kNenhum, 0, 0},
};

// One position of a format.
struct Posicao {
  enum Tipo { Digito, Literal, Conjunto, Faixa, DV_X, DV_Y } tipo;
  std::string aceitos;  // Literal: the character; Conjunto: the digits; Faixa: low and high
  std::string texto;    // as the mismatch message names it
};

std::vector<Posicao> Posicoes(const char* formato) {
  std::vector<Posicao> r;
  std::string f(formato);
  size_t i = 0;
  while (i < f.size()) {
    size_t j = f.find(' ', i);
    if (j == std::string::npos) j = f.size();
    const std::string tok = f.substr(i, j - i);
    i = j + 1;
    if (tok.empty()) continue;
    if (tok == "d") {
      r.push_back({Posicao::Digito, "", "0-9"});
    } else if (tok == "X") {
      r.push_back({Posicao::DV_X, "", "DVX"});
    } else if (tok == "Y") {
      r.push_back({Posicao::DV_Y, "", "DVY"});
    } else if (tok.front() == '{') {
      const std::string dentro = tok.substr(1, tok.size() - 2);  // "0,1,5"
      std::string digitos;
      for (char c : dentro)
        if (c != ',') digitos.push_back(c);
      r.push_back({Posicao::Conjunto, digitos, dentro});
    } else if (tok.front() == '[') {
      const std::string dentro = tok.substr(1, tok.size() - 2);  // "1-9"
      r.push_back({Posicao::Faixa, std::string{dentro.front(), dentro.back()}, dentro});
    } else {
      r.push_back({Posicao::Literal, tok, tok});
    }
  }
  return r;
}

bool Aceita(const Posicao& p, char c) {
  switch (p.tipo) {
    case Posicao::Digito:
    case Posicao::DV_X:
    case Posicao::DV_Y: return EhDigito(c);
    case Posicao::Literal: return c == p.aceitos[0];
    case Posicao::Conjunto: return EhDigito(c) && p.aceitos.find(c) != std::string::npos;
    case Posicao::Faixa: return c >= p.aceitos[0] && c <= p.aceitos[1];
  }
  return false;
}

bool Tem(const char* regra, char letra) { return std::string(regra).find(letra) != std::string::npos; }

// One check digit over the registration `doc` (all of its characters, by position from the
// right).
int CalculaDigito(const std::string& doc, const RegraDigito& regra, int dez_da, int onze_da) {
  const int* pesos = kPesos[regra.linha - 1];
  long long soma = 0, dezenas = 0;
  const size_t n = doc.size();
  for (size_t k = 0; k < n; ++k) {
    const char c = doc[k];
    if (!EhDigito(c)) continue;
    const size_t i = n - k;  // 1 = last character
    const int peso = i <= 14 ? pesos[i - 1] : 0;
    const int produto = (c - '0') * peso;
    soma += produto;
    dezenas += produto / 10;
  }
  if (Tem(regra.regra, 'A'))
    soma += dezenas;
  else if (Tem(regra.regra, 'B'))
    soma *= 10;
  else if (Tem(regra.regra, 'C'))
    soma += 5 + 4 * onze_da;
  long long r = soma % regra.modulo;
  if (Tem(regra.regra, 'E')) r = regra.modulo - r;
  if (r == 10) r = dez_da;
  else if (r == 11) r = onze_da;
  return static_cast<int>(r);
}

}  // namespace

void TValidador::ChecaInscEstadual() {
  std::string& doc = documento_normalizado_;

  // 1. "ISENTO" (the normalised text is already trimmed and upper-cased).
  if (doc == "ISENTO") return;

  // 2, 3. The state comes from Complemento.
  if (complemento_.empty()) {
    ultimo_erro_ = "Informe a UF no campo Complemento";
    return;
  }
  ChecaUF(complemento_);
  if (!ultimo_erro_.empty()) return;

  // 4. Digits only, except a "P" in front.
  for (size_t k = 0; k < doc.size(); ++k) {
    if (!(EhDigito(doc[k]) || (k == 0 && doc[k] == 'P'))) {
      ultimo_erro_ = "Caracteres inválidos na Inscrição Estadual";
      return;
    }
  }

  // 5. Padding before the choice, then the format of the state and its special values.
  const std::string& uf = complemento_;
  if (uf == "BA" && doc.size() < 9) doc = AjustaEsquerda(doc, 9);
  if (uf == "MT" && doc.size() == 9) doc = AjustaEsquerda(doc, 11);

  const FormatoIE* formato = nullptr;
  std::vector<Posicao> posicoes;
  for (const FormatoIE& f : kFormatos) {
    if (uf != f.uf) continue;
    const size_t tamanho = Posicoes(f.formato).size();
    bool escolhe = false;
    switch (f.escolha) {
      case Escolha::Unico: escolhe = true; break;
      case Escolha::PorTamanho: escolhe = doc.size() == tamanho; break;
      case Escolha::Senao: escolhe = true; break;  // listed after the state's PorTamanho one
      case Escolha::PrimeiroP: escolhe = !doc.empty() && doc[0] == 'P'; break;
      case Escolha::PrimeiroNaoP: escolhe = doc.empty() || doc[0] != 'P'; break;
    }
    if (escolhe) {
      formato = &f;
      posicoes = Posicoes(f.formato);
      break;
    }
  }

  RegraDigito primeiro = formato ? formato->primeiro : kNenhum;
  RegraDigito segundo = formato ? formato->segundo : kNenhum;
  int dez_da = formato ? formato->dez_da : 0;
  int onze_da = formato ? formato->onze_da : 0;
  if (formato) {
    if (uf == "AP") {
      if (doc < "030170010") {
        primeiro.regra = "CE";
        onze_da = 0;
      } else if (doc <= "030190229") {
        primeiro.regra = "CE";
        onze_da = 1;
      } else {
        primeiro.regra = "E";
        onze_da = 0;
      }
    } else if (uf == "BA") {
      const int modulo = (doc.size() >= 2 && std::string("0123458").find(doc[1]) != std::string::npos) ? 10 : 11;
      primeiro.modulo = modulo;
      segundo.modulo = modulo;
    } else if (uf == "GO") {
      if (doc >= "101031050" && doc <= "101199979") dez_da = 1;
    }
  }
  const size_t tamanho = posicoes.size();

  // 6. AjustarTamanho pads or cuts to the chosen format's length.
  if (ajustar_tamanho_ && tamanho > 0) doc = AjustaEsquerda(doc, tamanho);

  std::string mensagem;
  if (tamanho == 0 || doc.size() != tamanho) {
    // 7.
    mensagem = "Tamanho Inválido";
  } else {
    // 8. Position by position against the format (the document, right-aligned in 14, fills
    // the format exactly, so the positions left of it are blanks).
    int dv_x = -1, dv_y = -1;
    for (size_t k = 0; k < tamanho && mensagem.empty(); ++k) {
      const Posicao& p = posicoes[k];
      if (!Aceita(p, doc[k])) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Dígito %d deveria ser %s ", static_cast<int>(k + 1), p.texto.c_str());
        mensagem = buf;
      } else if (p.tipo == Posicao::DV_X) {
        dv_x = doc[k] - '0';
      } else if (p.tipo == Posicao::DV_Y) {
        dv_y = doc[k] - '0';
      }
    }
    // 9. The check digits.
    if (mensagem.empty()) {
      for (int passo = 0; passo < 2 && mensagem.empty(); ++passo) {
        const RegraDigito& regra = passo == 0 ? primeiro : segundo;
        if (regra.linha == 0) break;
        const int r = CalculaDigito(doc, regra, dez_da, onze_da);
        digito_esperado_ = std::to_string(r);
        if (r != (passo == 0 ? dv_x : dv_y)) {
          mensagem = "Dígito verificador inválido.";
          if (exibe_digito_correto_) mensagem += ".. Calculado: " + digito_esperado_;
        }
      }
    }
  }

  // 10.
  if (!mensagem.empty()) ultimo_erro_ = "Insc.Estadual inválida para " + complemento_ + " " + mensagem;
}
