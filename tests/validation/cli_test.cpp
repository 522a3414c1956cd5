// The validador command-line program (tools/validador).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef VALIDADOR_BIN
// Fallback when the build passes no path; the shell then looks the bare name up on PATH.
#define VALIDADOR_BIN "validador"
#endif

namespace {

// Exit status (-1 when the program did not exit normally) and the captured standard output and
// error.
struct Saida {
  int status;
  std::string out;
  std::string err;
};

// Wraps s in single quotes and turns each quote into '\'' (close, escaped quote, reopen). Any
// argument, empty ones included, then reaches the program as one word.
std::string Aspas(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') r += "'\\''";
    else r.push_back(c);
  }
  return r + "'";
}

// Whole file as bytes; a missing file gives an empty string.
std::string Le(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs the program with `args`; `entrada` is its standard input (empty when none is given).
Saida Roda(const std::vector<std::string>& args, const std::string* entrada = nullptr) {
  // Each run gets its own temporary directory for the input, output and error files, removed
  // afterwards. The input file exists even when entrada is null, so the program reads an empty
  // input.
  char dir[] = "/tmp/validador-cli.XXXXXX";
  if (!mkdtemp(dir)) return {-1, "", "mkdtemp"};
  const std::string d = dir;
  {
    std::ofstream in(d + "/in", std::ios::binary);
    if (entrada) in << *entrada;
  }
  std::string cmd = Aspas(VALIDADOR_BIN);
  for (const std::string& a : args) cmd += " " + Aspas(a);
  cmd += " <" + d + "/in >" + d + "/out 2>" + d + "/err";
  const int rc = std::system(cmd.c_str());
  // WIFEXITED and WEXITSTATUS decode the wait status that system returns.
  Saida s{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Le(d + "/out"), Le(d + "/err")};
  std::system(("rm -rf " + d).c_str());
  return s;
}

}  // namespace

// Status 0 when every value is valid; each value is echoed, followed by a tab and the result.
TEST(ValCLI, ArgumentsAllValid) {
  auto s = Roda({"cnpj", "11.222.333/0001-81", "12.ABC.345/01DE-35"});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, "11.222.333/0001-81\tOK\n12.ABC.345/01DE-35\tOK\n");
}

// Status 1 when any value is invalid; lines for the other values are still printed.
TEST(ValCLI, ArgumentsSomeInvalid) {
  auto s = Roda({"cpf", "123.456.789-09", "111.111.111-11", "123.456.789-00"});
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.out, "123.456.789-09\tOK\n111.111.111-11\tCPF inválido !\n123.456.789-00\tCPF inválido.\n");
}

// Lines may end in \r\n, an empty line is checked as an empty value, and a last line without a
// newline is still read.
TEST(ValCLI, StandardInput) {
  const std::string entrada = "7891000100103\n7891000100104\r\n\n96385074";
  auto s = Roda({"gtin"}, &entrada);
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.out,
            "7891000100103\tOK\n7891000100104\tCódigo GTIN inválido.\n\tGTIN não pode ser vazio.\n"
            "96385074\tOK\n");
  const std::string validas = "SP\nRJ\n";
  s = Roda({"uf"}, &validas);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "SP\tOK\nRJ\tOK\n");
}

// Options may come before or after the type and the values. --complemento takes its value from the
// next word or after '='; after "--", words starting with '-' are values.
TEST(ValCLI, Options) {
  auto s = Roda({"ie", "--complemento", "SP", "P-01100424.3/002", "110042490115", "--exibe-digito"});
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.out,
            "P-01100424.3/002\tOK\n110042490115\tInsc.Estadual inválida para SP Dígito verificador "
            "inválido... Calculado: 4\n");
  s = Roda({"cep", "--complemento=RJ", "01310100"});
  EXPECT_EQ(s.out, "01310100\tCEP inválido para RJ !\n");
  s = Roda({"cep", "--complemento", "SP", "01310100"});
  EXPECT_EQ(s.status, 0);
  s = Roda({"--ajustar", "cnpj", "191"});
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "191\tOK\n");
  s = Roda({"cnpj", "--permite-vazio", ""});
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "\tOK\n");
  s = Roda({"cnpj", "11 222 333 0001 81"});
  EXPECT_EQ(s.status, 1);
  s = Roda({"cnpj", "--ignorar", " ./-", "11 222 333 0001 81"});
  EXPECT_EQ(s.status, 0);
  s = Roda({"CNPJ", "--", "-11.222.333/0001-81"});
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "-11.222.333/0001-81\tOK\n");
  for (const char* tipo : {"cpf", "cnpj", "uf", "ie", "cheque", "pis", "cep", "cartao", "suframa", "gtin"}) {
    s = Roda({tipo, "--permite-vazio", ""});
    EXPECT_EQ(s.status, 0) << tipo;
  }
}

// Each usage error exits with 2, prints nothing on standard output and the usage text on standard
// error. --help prints the usage on standard output with status 0.
TEST(ValCLI, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"xpto", "1"}, {"cpf", "--nada"}, {"ie", "--complemento"}, {"cpf", "--ajustar=1"}}) {
    auto s = Roda(args);
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.out, "");
    EXPECT_NE(s.err.find("uso: validador"), std::string::npos);
  }
  auto s = Roda({"--help"});
  EXPECT_EQ(s.status, 0);
  EXPECT_NE(s.out.find("uso: validador"), std::string::npos);
}
