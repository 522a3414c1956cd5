/*
 * Holds the program's MySQL connection. It starts with designed defaults and is then pointed at
 * the host and database named in sys.txt and banco.txt. LookupAndConnect looks for each file in
 * the program folder and then in a backup folder; DataModuleCreate and BranchWindowLookup pass
 * different backup folders.
 */
#include "app/conexao.h"

#include "app/error_report.h"
#include "app/settings_files.h"

TConexao::TConexao() : WindowsDrive(UnidadeDoWindows()) {
  TmySQLDatabase& db = mySQLDatabase1;
  db.SetDatabaseName(kDesignedDatabaseName);
  db.SetUserName(kDesignedUserName);
  db.SetUserPassword(kDesignedPassword);
  db.SetHost(kDesignedHost);
  db.ConnectOptions = ConnectOptionBit(coCompress);
  TStringList params;
  // The parameter list repeats the designed values and adds port 3306 and a timeout of 30.
  params.Add("Port=3306");
  params.Add("TIMEOUT=30");
  params.Add(std::string("DatabaseName=") + kDesignedDatabaseName);
  params.Add(std::string("UID=") + kDesignedUserName);
  params.Add(std::string("PWD=") + kDesignedPassword);
  params.Add(std::string("Host=") + kDesignedHost);
  db.SetParams(params);
}

void TConexao::AfterConstruction() {
  RunEventHandler([this] { DataModuleCreate(); });
}

void TConexao::DataModuleCreate() { LookupAndConnect(BackupFolder); }

void TConexao::BranchWindowLookup() { LookupAndConnect(SettingsPath(WindowsDrive, "bkp")); }

void TConexao::LookupAndConnect(const std::string& backupFolder) {
  // An empty ExecutableFolder member falls back to the process's own folder.
  const std::string programFolder = ExecutableFolder.empty() ? ::ExecutableFolder() : ExecutableFolder;
  std::string hostFile = SettingsPath(programFolder, "sys.txt");
  if (!FileExists(hostFile)) {
    hostFile = SettingsPath(backupFolder, "sys.txt");
    // With sys.txt in neither folder, nothing is changed and the designed host stays.
    if (!FileExists(hostFile)) return;
  }
  const std::string host = ReadFirstLine(hostFile);
  // Disconnected before the host changes, so the next connect uses the new host.
  mySQLDatabase1.Disconnect();
  mySQLDatabase1.SetHost(host);

  std::string databaseFile = SettingsPath(programFolder, "banco.txt");
  // banco.txt is looked up on its own, so it can come from the backup folder even when sys.txt
  // came from the program folder.
  if (!FileExists(databaseFile)) databaseFile = SettingsPath(backupFolder, "banco.txt");
  if (FileExists(databaseFile)) mySQLDatabase1.SetDatabaseName(ReadFirstLine(databaseFile));

  // Asked for three times over, as the module always has; an open connection ignores the
  // second and third request.
  mySQLDatabase1.Connect();
  mySQLDatabase1.SetConnected(true);
  mySQLDatabase1.Open();
}
