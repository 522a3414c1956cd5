// The command line of mysqlq, spelled as the stock mariadb client spells it.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TQueryToolOptions {
  std::string host = "localhost";
  int port = 3306;
  std::string user;
  std::optional<std::string> password;  // none: no password; askPassword: read from the terminal
  bool askPassword = false;
  std::string database;
  bool compress = false;
  bool ssl = false;
  std::string sslCa, sslCaPath, sslCert, sslKey, sslCipher;
  bool sslVerifyServerCert = false;  // the certificate must name the host
  int connectTimeout = 30;
  std::string characterSet;            // empty: the server's default
  std::optional<std::string> execute;  // -e: statements given on the command line
  bool stream = false;                 // fetch rows one by one instead of storing them
  bool columnNames = true;
  bool status = false;   // print the connection report
  bool verbose = false;  // report affected rows and insert id on stderr
  bool help = false;
  // Send the files the statements' own LOAD DATA LOCAL INFILE name; off refuses
  // every request of the server.
  bool localInfile = true;
  // Through the engine: statements run as engine statements and rows are read field by
  // field; with a table name the table is opened as a cursor instead.
  bool cursor = false;
  std::string table;
  std::string index;
  int limit = -1;  // below 0: every row
  int offset = 0;
  // Through the table component (--table only): a Filter with its options, SortFieldNames,
  // and a Locate of FIELD=VALUE pairs whose row alone is printed.
  std::optional<std::string> filter;
  bool filterCaseInsensitive = false, filterNoPartial = false;
  std::string sort;
  std::optional<std::string> locate;
  bool locateCaseInsensitive = false, locatePartial = false;
};

// Parses argv. On a bad command line answers false with a message in `error`.
bool ParseQueryToolOptions(int argc, char** argv, TQueryToolOptions& options, std::string& error);

extern const char* const kQueryToolUsage;
