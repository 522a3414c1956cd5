// Reading the settings files and the text of the standard error report, without a server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/error_report.h"
#include "app/settings_files.h"
#include "mysql/engine/engine_errors.h"
#include "mysql/monitor/app_title.h"
#include "platform/db_errors.h"

namespace {

namespace fs = std::filesystem;

// Makes a fresh folder under /tmp and removes it with everything in it when the object goes,
// errors ignored so the destructor never throws.
class ScratchFolder {
 public:
  ScratchFolder() {
    char name[] = "/tmp/settings-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Writes the bytes in binary mode, truncating any earlier file of that name, and returns the
  // full path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Each case rewrites the same sys.txt; only CR or LF ends the first line, so spaces, tabs and
// bytes above 127 stay in the value, and an empty file or one starting with a break gives the
// empty string.
TEST(SettingsFiles, TheFirstLineEndsAtLfOrCrAndKeepsEveryOtherByte) {
  const struct {
    std::string content, line;
  } cases[] = {
      {"192.168.0.10\n", "192.168.0.10"},
      {"192.168.0.10\r\nsecond\r\n", "192.168.0.10"},
      {"servidor\rsecond", "servidor"},
      {"no line break", "no line break"},
      {"", ""},
      {"\nsecond", ""},
      {"\r\nsecond", ""},
      {"  spaced name \t \n", "  spaced name \t "},
      {"S\xE3o Jos\xE9\n", "S\xE3o Jos\xE9"},  // Windows-1252 bytes as they are
      {std::string(1024, 'h') + "\n", std::string(1024, 'h')},
      {std::string(300, 'a') + "\r", std::string(300, 'a')},  // the break just past a read chunk
  };
  ScratchFolder folder;
  for (const auto& c : cases) {
    const std::string path = folder.Write("sys.txt", c.content);
    EXPECT_EQ(ReadFirstLine(path), c.line) << c.content.substr(0, 40);
  }
}

TEST(SettingsFiles, UnusableFilesRaiseAnInputOutputError) {
  ScratchFolder folder;
  // A missing file, a folder, a first line of 1025 bytes with no break and a line holding a zero
  // byte each raise, while a 1024-byte line followed by LF reads fine.
  EXPECT_THROW(ReadFirstLine(folder.Path() + "/missing.txt"), EInOutError);
  EXPECT_THROW(ReadFirstLine(folder.Path()), EInOutError);  // a folder opens but cannot be read
  EXPECT_THROW(ReadFirstLine(folder.Write("long.txt", std::string(1025, 'h'))), EInOutError);
  // The explicit length keeps the zero byte and everything after it; without it the string would
  // stop at the zero.
  EXPECT_THROW(ReadFirstLine(folder.Write("zero.txt", std::string("local\0host\n", 11))), EInOutError);
}

TEST(SettingsFiles, PathsAndExistence) {
  // SettingsPath joins with one slash, also when the folder is the root.
  EXPECT_EQ(SettingsPath("/opt/cadastro", "sys.txt"), "/opt/cadastro/sys.txt");
  EXPECT_EQ(SettingsPath("/", "bkp"), "/bkp");
  EXPECT_EQ(SettingsPath(SettingsPath(UnidadeDoWindows(), "bkp"), "banco.txt"), "/bkp/banco.txt");

  ScratchFolder folder;
  EXPECT_FALSE(FileExists(folder.Path() + "/sys.txt"));
  // FileExists is true only for an existing name that is not a folder: a missing name, a folder
  // and a folder named like the file give false, an empty file gives true.
  EXPECT_FALSE(FileExists(folder.Path()));
  fs::create_directory(folder.Path() + "/sys.txt");
  EXPECT_FALSE(FileExists(folder.Path() + "/sys.txt"));
  EXPECT_TRUE(FileExists(folder.Write("banco.txt", "")));

  // The test program's own folder.
  const std::string own = ExecutableFolder();
  EXPECT_TRUE(fs::is_directory(own));
  EXPECT_NE(own.back(), '/');
  EXPECT_TRUE(fs::exists(own + "/test_app_connection"));
}

// The full stop is added when the last byte compares above '.' as unsigned: 'o', '3', '/' and 0xE9
// get one, while a quote, ')', '!', '-', a space and '.' itself do not, and an empty message stays
// empty.
TEST(ErrorReport, AFullStopFollowsALastCharacterThatSortsAfterIt) {
  const struct {
    std::string message, text;
  } cases[] = {
      {"", ""},
      {"Cannot connect to database 'beleza'", "Cannot connect to database 'beleza'"},  // ' sorts before .
      {"Access denied for user 'root'@'localhost' (using password: YES)",
       "Access denied for user 'root'@'localhost' (using password: YES)"},
      {"Esta foto j\xE1 existe.", "Esta foto j\xE1 existe."},
      {"Erro!", "Erro!"},
      {"Falha -", "Falha -"},
      {"Linha terminada em espa\xE7o ", "Linha terminada em espa\xE7o "},
      {"Unknown MySQL server host", "Unknown MySQL server host."},
      {"Erro 2003", "Erro 2003."},
      {"C:/bkp/", "C:/bkp/."},        // / sorts right after .
      {"Conex\xE3o recusada: n\xE3o", "Conex\xE3o recusada: n\xE3o."},
      {"Caf\xE9", "Caf\xE9."},       // bytes above 127 sort after .
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorReportText(c.message), c.text) << c.message;
}

// RunEventHandler returns false when the handler throws and true when it returns; EAbort is
// dropped silently, other errors reach the report function captioned with the application title.
TEST(ErrorReport, AnErrorLeavingAHandlerIsReportedUnderTheApplicationTitle) {
  std::vector<TErrorReport> shown;
  TErrorReportFunction previous = SetErrorReportFunction([&](const TErrorReport& r) { shown.push_back(r); });
  SetApplicationTitle(kApplicationTitle);

  bool after = false;
  EXPECT_FALSE(RunEventHandler([&] {
    throw EDatabaseError("Cannot perform this operation on an open database");
    // Never reached: the throw must end the handler.
    after = true;
  }));
  EXPECT_FALSE(after);
  EXPECT_FALSE(RunEventHandler([] { throw EAbort(); }));          // silent
  EXPECT_FALSE(RunEventHandler([] { throw EmySQLException(engNoSuchTable); }));  // not silent
  EXPECT_TRUE(RunEventHandler([] {}));

  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Caption, "Lumeira Sistemas - Cadastro de Filiais");
  EXPECT_EQ(shown[0].Text, "Cannot perform this operation on an open database.");
  // An engine error reports its result text, passed through the same full-stop rule.
  EXPECT_EQ(shown[1].Text, ErrorReportText(EngineResultText(engNoSuchTable)));
  EXPECT_FALSE(shown[1].Text.empty());
  SetErrorReportFunction(previous);
}

}  // namespace
