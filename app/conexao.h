// TConexao: the program's one shared database connection, with its designed settings, and
// the lookups that point it at the server named in the settings files "sys.txt" (host) and
// "banco.txt" (database), read beside the program or in a backup folder.
#pragma once

#include <string>

#include "mysql/components/mysql_database.h"
#include "platform/object.h"

// The designed connection settings.
inline constexpr const char* kDesignedDatabaseName = "beleza";
inline constexpr const char* kDesignedUserName = "root";
inline constexpr const char* kDesignedPassword = "4682019";
inline constexpr const char* kDesignedHost = "localhost";

// The backup folder of the module-creation lookup.
inline constexpr const char* kBackupFolder = "/bkp";

class TConexao : public TObject {
 public:
  // The module with its component at the designed values; nothing is read or connected.
  TConexao();

  // What creating the module does: runs DataModuleCreate; an error it raises goes to the
  // standard error report and the connection stays as the failing step left it.
  void AfterConstruction();

  // The module-creation lookup: the host file beside the program, else in BackupFolder;
  // without one nothing changes. Otherwise the connection is closed, pointed at the host
  // (and the database, when a database file is found the same way) and opened.
  void DataModuleCreate();

  // The branch window's lookup, run first thing when that window is created: the same,
  // with the backup folder under WindowsDrive. Raises; the window reports.
  void BranchWindowLookup();

  TmySQLDatabase mySQLDatabase1;

  // Where the files are looked for. An empty ExecutableFolder stands for the running
  // program's folder, found when a lookup runs.
  std::string ExecutableFolder;
  std::string BackupFolder = kBackupFolder;
  std::string WindowsDrive;

 private:
  void LookupAndConnect(const std::string& backupFolder);
};
