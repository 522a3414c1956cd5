/*
 * Reads the test server's coordinates from TEST_MYSQL_* variables and reports a missing server to
 * gtest, as a skip or, under TEST_MYSQL_REQUIRED, a failure.
 */
#include "test_server.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport {

static std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

const TestServer* FindTestServer() {
  // Built on the first call and kept, never freed, for the process. Unset variables become empty
  // strings; only TEST_MYSQL_PORT decides whether a server exists.
  static const TestServer* server = [] () -> const TestServer* {
    if (Env("TEST_MYSQL_PORT").empty()) return nullptr;
    auto* s = new TestServer;
    s->host = Env("TEST_MYSQL_HOST");
    s->port = std::atoi(Env("TEST_MYSQL_PORT").c_str());
    s->database = Env("TEST_MYSQL_DB");
    s->user = Env("TEST_MYSQL_USER");
    s->password = Env("TEST_MYSQL_PASSWORD");
    s->oldUser = Env("TEST_MYSQL_OLD_USER");
    s->oldPassword = Env("TEST_MYSQL_OLD_PASSWORD");
    s->emptyUser = Env("TEST_MYSQL_EMPTY_USER");
    s->sslUser = Env("TEST_MYSQL_SSL_USER");
    s->sslPassword = Env("TEST_MYSQL_SSL_PASSWORD");
    s->sslCa = Env("TEST_MYSQL_SSL_CA");
    s->sslCert = Env("TEST_MYSQL_SSL_CERT");
    s->sslKey = Env("TEST_MYSQL_SSL_KEY");
    return s;
  }();
  return server;
}

void SkipWithoutTestServer() {
  // FAIL returns from this function, so the skip below is not reached.
  if (std::getenv("TEST_MYSQL_REQUIRED")) FAIL() << "TEST_MYSQL_* not set";
  GTEST_SKIP() << "no test server (run scripts/test)";
}

}  // namespace testsupport
