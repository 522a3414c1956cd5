// Coordinates of the private MariaDB that scripts/test starts, read from its environment.
#pragma once

#include <string>

namespace testsupport {

struct TestServer {
  std::string host;
  int port = 0;
  std::string database;
  std::string user, password;          // mysql_native_password account with every privilege
  std::string oldUser, oldPassword;    // account with a pre-4.1 password
  std::string emptyUser;               // account without a password
  std::string sslUser, sslPassword;    // account that requires SSL
  std::string sslCa, sslCert, sslKey;  // CA and a client certificate signed by it
};

// The server, or nullptr when the environment names none.
const TestServer* FindTestServer();

// For a fixture's SetUp when FindTestServer() found nothing: skips the test, or
// fails it when scripts/test promised a server.
void SkipWithoutTestServer();

}  // namespace testsupport

// Skips the test when no server is configured; fails it when scripts/test promised one.
#define REQUIRE_TEST_SERVER(var)                                    \
  const ::testsupport::TestServer* var = ::testsupport::FindTestServer(); \
  if (!var) return ::testsupport::SkipWithoutTestServer()
