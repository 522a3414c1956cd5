// validador: checks Brazilian documents from the command line with TValidador.
//
//   validador KIND [options] [DOCUMENT...]
//
// Without documents, reads one document a line from standard input. Prints, for each
// document, the document, a tab and "OK" or the validator's message. Exit status: 0 when
// every document was valid, 1 otherwise, 2 on a usage error.
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/last_resort.h"
#include "validation/validador.h"

namespace {

// The usage text, printed to stdout for help and to stderr after the message for usage errors.
const char* const kUso =
    "uso: validador TIPO [opções] [DOCUMENTO...]\n"
    "\n"
    "TIPO: cpf, cnpj, uf, ie, cheque, pis, cep, cartao, suframa, gtin\n"
    "Sem DOCUMENTO, lê um documento por linha da entrada padrão.\n"
    "\n"
    "opções:\n"
    "  --complemento UF   UF da inscrição estadual (ie) ou do CEP (cep)\n"
    "  --ajustar          completa com zeros (ou corta) até o tamanho do tipo\n"
    "  --exibe-digito     acrescenta o dígito calculado à mensagem de erro\n"
    "  --permite-vazio    documento vazio é válido\n"
    "  --ignorar CHARS    caracteres descartados do documento (padrão \"./-\")\n"
    "  -h, --help         mostra esta ajuda\n"
    "  --                 o que vem depois são documentos, mesmo que comecem com \"-\"\n"
    "\n"
    "Saída: uma linha por documento: o documento, um TAB e \"OK\" ou a mensagem.\n"
    "Status: 0 todos válidos, 1 algum inválido, 2 erro de uso.\n";

// Matches a kind name case-insensitively by lowering ASCII capitals only, so "CPF" and "Cpf" both
// give docCPF; an unknown name gives none.
std::optional<TValTipoDocto> TipoPorNome(std::string nome) {
  for (char& c : nome)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  struct Par {
    const char* nome;
    TValTipoDocto tipo;
  };
  static const Par kTipos[] = {
      {"cpf", TValTipoDocto::docCPF},         {"cnpj", TValTipoDocto::docCNPJ},
      {"uf", TValTipoDocto::docUF},           {"ie", TValTipoDocto::docInscEst},
      {"cheque", TValTipoDocto::docNumCheque}, {"pis", TValTipoDocto::docPIS},
      {"cep", TValTipoDocto::docCEP},         {"cartao", TValTipoDocto::docCartaoCredito},
      {"suframa", TValTipoDocto::docSuframa}, {"gtin", TValTipoDocto::docGTIN},
  };
  for (const Par& p : kTipos)
    if (nome == p.nome) return p.tipo;
  return std::nullopt;
}

// Prints the message and the usage text on stderr and answers exit status 2.
int ErroDeUso(const std::string& mensagem) {
  std::cerr << "validador: " << mensagem << "\n" << kUso;
  return 2;
}

}  // namespace

static int Main(int argc, char** argv) {
  std::optional<TValTipoDocto> tipo;
  std::string complemento, ignorar = "./-";
  bool ajustar = false, exibe_digito = false, permite_vazio = false;
  std::vector<std::string> documentos;

  // Once "--" is seen, every later argument is taken as the kind or a document, even one starting
  // with '-'.
  bool so_documentos = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Because of the size test, a lone "-" counts as the kind or a document, not an option.
    if (!so_documentos && arg.size() > 1 && arg[0] == '-') {
      std::string nome = arg, valor;
      bool tem_valor = false;
      // Only long options may carry "=value": "--ignorar=./" splits into name and value, while
      // "-h=x" stays one unknown name.
      if (arg.rfind("--", 0) == 0) {
        const size_t igual = arg.find('=');
        if (igual != std::string::npos) {
          nome = arg.substr(0, igual);
          valor = arg.substr(igual + 1);
          tem_valor = true;
        }
      }
      // Uses the inline value if there is one, otherwise consumes the next argument and advances
      // i; it fails only when no argument is left.
      auto pega_valor = [&]() -> bool {
        if (tem_valor) return true;
        if (i + 1 >= argc) return false;
        valor = argv[++i];
        return true;
      };
      // Flags refuse an inline value, so "--ajustar=1" is a usage error.
      auto sem_valor = [&]() -> bool { return !tem_valor; };
      if (nome == "--") {
        if (tem_valor) return ErroDeUso("opção desconhecida: " + arg);
        so_documentos = true;
      } else if (nome == "-h" || nome == "--help") {
        std::cout << kUso;
        return 0;
      } else if (nome == "--complemento") {
        if (!pega_valor()) return ErroDeUso("--complemento pede um valor");
        complemento = valor;
      } else if (nome == "--ignorar") {
        if (!pega_valor()) return ErroDeUso("--ignorar pede um valor");
        ignorar = valor;
      } else if (nome == "--ajustar") {
        if (!sem_valor()) return ErroDeUso("--ajustar não leva valor");
        ajustar = true;
      } else if (nome == "--exibe-digito") {
        if (!sem_valor()) return ErroDeUso("--exibe-digito não leva valor");
        exibe_digito = true;
      } else if (nome == "--permite-vazio") {
        if (!sem_valor()) return ErroDeUso("--permite-vazio não leva valor");
        permite_vazio = true;
      } else {
        return ErroDeUso("opção desconhecida: " + arg);
      }
      continue;
    }
    // The first non-option argument is the kind and every later one is a document; options may
    // come before, between or after them.
    if (!tipo) {
      tipo = TipoPorNome(arg);
      if (!tipo) return ErroDeUso("tipo de documento desconhecido: " + arg);
    } else {
      documentos.push_back(arg);
    }
  }
  // A kind is required even when only options were given.
  if (!tipo) return ErroDeUso("falta o tipo de documento");

  TValidador v;
  v.SetTipoDocto(*tipo);
  v.SetIgnorarChar(ignorar);
  v.SetAjustarTamanho(ajustar);
  v.SetExibeDigitoCorreto(exibe_digito);
  v.SetPermiteVazio(permite_vazio);

  bool todos_validos = true;
  // The complement is set again before each document, so a value changed by one check does not
  // carry into the next.
  auto valida = [&](const std::string& doc) {
    v.SetComplemento(complemento);  // the CEP check trims and stores it back
    v.SetDocumento(doc);
    const bool ok = v.Validar();
    // One invalid document makes the whole run answer 1, but every document is still checked and
    // printed.
    todos_validos = todos_validos && ok;
    std::cout << doc << '\t' << (ok ? std::string("OK") : v.UltimoErro()) << '\n';
  };

  // Documents on the command line take precedence, and standard input is read only when none were
  // given.
  if (!documentos.empty()) {
    for (const std::string& d : documentos) valida(d);
  } else {
    std::string linha;
    while (std::getline(std::cin, linha)) {
      // A trailing carriage return is stripped so CRLF input validates like LF input; an empty
      // line is still checked as an empty document.
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      valida(linha);
    }
  }
  std::cout.flush();
  return todos_validos ? 0 : 1;
}

// Anything that escapes Main ends the program with an error report, never an abort.
int main(int argc, char** argv) { return lastresort::Run("validador", Main, argc, argv); }
