// The connection module: its designed settings, and both settings lookups against the
// private server, with the settings files beside the program, in the backup folder,
// missing, empty, with CR LF line ends and with trailing spaces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/conexao.h"
#include "app/error_report.h"
#include "app/settings_files.h"
#include "test_server.h"

namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// Reads the module as constructed, before any lookup: the settings a fresh TConexao carries and
// the folders its lookups start from.
TEST(Conexao, TheComponentStartsWithItsDesignedValues) {
  TConexao conexao;
  const TmySQLDatabase& db = conexao.mySQLDatabase1;
  EXPECT_EQ(db.DatabaseName(), "beleza");
  EXPECT_EQ(db.UserName(), "root");
  EXPECT_EQ(db.UserPassword(), "4682019");
  EXPECT_EQ(db.Host(), "localhost");
  EXPECT_EQ(db.Port(), 3306u);
  EXPECT_EQ(db.ConnectOptions, ConnectOptionBit(coCompress));
  EXPECT_FALSE(db.LoginPrompt);
  EXPECT_FALSE(db.Connected());
  // Lines is compared as a whole vector, so both the entries and their order must match.
  EXPECT_EQ(db.Params().Lines(), (std::vector<std::string>{"Port=3306", "TIMEOUT=30", "DatabaseName=beleza", "UID=root",
                                                            "PWD=4682019", "Host=localhost"}));
  EXPECT_EQ(conexao.BackupFolder, "/bkp");
  EXPECT_EQ(conexao.WindowsDrive, "/");
}

// A program folder, a backup folder and a drive root with its own bkp folder, all scratch.
class Lookup : public testing::Test {
 protected:
  // A missing private server marks the test skipped and returns before anything is made, which is
  // why TearDown checks server_ and root_ first.
  void SetUp() override {
    server_ = testsupport::FindTestServer();
    if (!server_) return testsupport::SkipWithoutTestServer();
    char name[] = "/tmp/conexao-XXXXXX";
    root_ = mkdtemp(name);
    fs::create_directories(root_ + "/program");
    fs::create_directories(root_ + "/bkp");
    fs::create_directories(root_ + "/drive/bkp");
    // Each report's text is kept instead of shown, so a test can count failures and read their
    // wording; the previous function is kept for TearDown.
    previousReport_ = SetErrorReportFunction([this](const TErrorReport& r) { reports_.push_back(r.Text); });

    conexao_ = std::make_unique<TConexao>();
    conexao_->ExecutableFolder = root_ + "/program";
    conexao_->BackupFolder = root_ + "/bkp";
    conexao_->WindowsDrive = root_ + "/drive";
    // Only what the settings files do not name is pointed at the private server here.
    TmySQLDatabase& db = conexao_->mySQLDatabase1;
    db.SetPort(static_cast<std::uint32_t>(server_->port));
    db.SetUserName(server_->user);
    db.SetUserPassword(server_->password);
    // The two handlers log connects and disconnects, so a test can tell whether a lookup closed,
    // opened or left the connection alone.
    db.BeforeConnect = [this](TCustomConnection&) { events_.push_back("BeforeConnect"); };
    db.BeforeDisconnect = [this](TCustomConnection&) { events_.push_back("BeforeDisconnect"); };
  }

  void TearDown() override {
    // Released first: events_ and reports_ are declared after conexao_, so the fixture's
    // destructor would destroy them before it, and any handler the module runs on its way out
    // would reach dead members.
    conexao_.reset();
    if (server_) SetErrorReportFunction(previousReport_);
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  // Binary mode writes CR and LF bytes untouched; the temporary stream closes at the end of the
  // statement, so the file is complete before anything reads it.
  void Write(const std::string& relative, const std::string& bytes) {
    std::ofstream(root_ + "/" + relative, std::ios::binary) << bytes;
  }

  TmySQLDatabase& Db() { return conexao_->mySQLDatabase1; }

  const testsupport::TestServer* server_ = nullptr;
  std::string root_;
  std::unique_ptr<TConexao> conexao_;
  Log events_;
  std::vector<std::string> reports_;
  TErrorReportFunction previousReport_;
};

// The backup host lies under the reserved .invalid domain, which never resolves, so a successful
// connection proves the values came from beside the program.
TEST_F(Lookup, FilesBesideTheProgramWin) {
  Write("program/sys.txt", server_->host + "\n");
  Write("program/banco.txt", server_->database + "\n");
  Write("bkp/sys.txt", "backup.invalid\n");
  Write("bkp/banco.txt", "backup\n");
  conexao_->AfterConstruction();
  // gtest streams the message only when the check fails, so front() is only reached when reports_
  // holds at least one entry.
  EXPECT_TRUE(reports_.empty()) << reports_.front();
  EXPECT_TRUE(Db().Connected());
  EXPECT_EQ(Db().Host(), server_->host);
  EXPECT_EQ(Db().DatabaseName(), server_->database);
  EXPECT_EQ(Db().Params().Values("Host"), server_->host);
  EXPECT_EQ(events_, (Log{"BeforeConnect"}));  // three requests, one connect
}

// Each file is looked up on its own: the host comes from the backup folder and the database name
// from beside the program, both ending in CR LF.
TEST_F(Lookup, TheBackupFolderStandsInForEachMissingFile) {
  Write("bkp/sys.txt", server_->host + "\r\n");  // saved on Windows: no CR in the host
  Write("program/banco.txt", server_->database + "\r\n");
  conexao_->DataModuleCreate();
  EXPECT_TRUE(Db().Connected());
  EXPECT_EQ(Db().Host(), server_->host);
  EXPECT_EQ(Db().DatabaseName(), server_->database);

  // Disconnected, and the name is set back to the designed one below, so the second lookup must
  // connect again and the checked name can only come from the backup file.
  Db().Disconnect();
  fs::remove(root_ + "/program/banco.txt");
  Write("program/sys.txt", server_->host);
  // A lone CR also ends the line, so the text after it is dropped; the host file beside the
  // program has no line break at all.
  Write("bkp/banco.txt", server_->database + "\rrest");
  Db().SetDatabaseName("beleza");
  conexao_->DataModuleCreate();
  EXPECT_TRUE(Db().Connected());
  EXPECT_EQ(Db().DatabaseName(), server_->database);
}

// A database file exists beside the program and in the drive's bkp folder, yet without a host file
// neither lookup touches the settings or tries to connect.
TEST_F(Lookup, WithoutAHostFileNothingChangesAndNoConnectIsTried) {
  Write("program/banco.txt", "other\n");
  Write("drive/bkp/banco.txt", "other\n");
  conexao_->AfterConstruction();
  conexao_->BranchWindowLookup();
  EXPECT_TRUE(reports_.empty());
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(Db().Connected());
  EXPECT_EQ(Db().Host(), "localhost");
  EXPECT_EQ(Db().DatabaseName(), "beleza");
}

TEST_F(Lookup, WithoutADatabaseFileTheNameStaysAsItWas) {
  Write("program/sys.txt", server_->host + "\n");
  Db().SetDatabaseName(server_->database);  // stands in for the designed "beleza"
  conexao_->DataModuleCreate();
  EXPECT_TRUE(Db().Connected());
  EXPECT_EQ(Db().DatabaseName(), server_->database);
}

// Only the first line is read, so the host on the second line is ignored and Host() and the Params
// entry both become the empty string.
TEST_F(Lookup, AnEmptyFirstLineMeansTheLocalMachine) {
  Write("program/sys.txt", "\n" + server_->host + "\n");
  Write("program/banco.txt", server_->database);
  conexao_->DataModuleCreate();
  EXPECT_EQ(Db().Host(), "");
  EXPECT_EQ(Db().Params().Values("Host"), "");
  EXPECT_TRUE(Db().Connected());  // the private server listens on the loopback address
}

// Spaces before the line break are kept, so the name differs from the server's real one and the
// connection fails with exactly one report.
TEST_F(Lookup, TrailingSpacesStayInTheValuesAndTheFailureIsReported) {
  Write("program/sys.txt", server_->host + "\n");
  Write("program/banco.txt", server_->database + "  \n");
  conexao_->AfterConstruction();
  EXPECT_EQ(Db().DatabaseName(), server_->database + "  ");
  EXPECT_FALSE(Db().Connected());
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("'" + server_->database + "  '"), std::string::npos) << reports_[0];

  reports_.clear();
  Write("program/sys.txt", server_->host + " \n");
  Write("program/banco.txt", server_->database);
  conexao_->AfterConstruction();
  EXPECT_EQ(Db().Host(), server_->host + " ");
  EXPECT_FALSE(Db().Connected());
  EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(Lookup, AnUnreachableServerIsReportedOnceAndLeavesTheConnectionClosed) {
  Write("program/sys.txt", server_->host + "\n");
  Write("program/banco.txt", server_->database + "\n");
  // Port 1 points the connection away from the private server, so the connect fails.
  Db().SetPort(1);
  conexao_->AfterConstruction();
  EXPECT_FALSE(Db().Connected());
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("Can't connect"), std::string::npos) << reports_[0];
}

// Walks the branch window's lookup through four states: reconnecting when already connected, doing
// nothing without a host file beside the program, falling back to the drive's bkp folder, and
// throwing on an unreadable host file.
TEST_F(Lookup, TheBranchWindowReconnectsAndFallsBackToTheDrivesBackupFolder) {
  Write("program/sys.txt", server_->host + "\n");
  Write("program/banco.txt", server_->database + "\n");
  conexao_->AfterConstruction();
  ASSERT_TRUE(Db().Connected());
  events_.clear();
  conexao_->BranchWindowLookup();
  EXPECT_TRUE(Db().Connected());
  EXPECT_EQ(events_, (Log{"BeforeDisconnect", "BeforeConnect"}));  // closed and opened again

  // Only the module's backup folder has a host file: the branch window does not look there.
  fs::remove(root_ + "/program/sys.txt");
  Write("bkp/sys.txt", "nowhere.invalid\n");
  events_.clear();
  conexao_->BranchWindowLookup();
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(Db().Connected());

  // The drive's bkp folder is the branch window's fall-back.
  Write("drive/bkp/sys.txt", server_->host + "\n");
  fs::remove(root_ + "/program/banco.txt");
  Write("drive/bkp/banco.txt", server_->database + "\n");
  // Closed and the name reset, so the reconnect proves the database name was read from the drive's
  // bkp folder.
  Db().Disconnect();
  Db().SetDatabaseName("beleza");
  events_.clear();
  conexao_->BranchWindowLookup();
  EXPECT_TRUE(Db().Connected());
  EXPECT_EQ(Db().DatabaseName(), server_->database);
  EXPECT_EQ(events_, (Log{"BeforeConnect"}));

  // An unreadable host file raises out of the branch window's lookup.
  fs::remove(root_ + "/drive/bkp/sys.txt");
  // A first line of 2000 bytes with no break is longer than the 1024 bytes ReadFirstLine reads, so
  // the read fails.
  Write("program/sys.txt", std::string(2000, 'h'));
  EXPECT_THROW(conexao_->BranchWindowLookup(), EInOutError);
}

}  // namespace
