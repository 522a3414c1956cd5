// The second private server, whose own character set is utf8mb4 (TEST_MYSQL_UTF8_*), and the
// stock client's view of it for checking what was stored.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "test_server.h"

namespace testsupport {

inline std::optional<TestServer> Utf8TestServer() {
  const char* port = std::getenv("TEST_MYSQL_UTF8_PORT");
  if (!port || !*port) return std::nullopt;
  TestServer srv;
  srv.host = std::getenv("TEST_MYSQL_UTF8_HOST");
  srv.port = std::atoi(port);
  srv.database = std::getenv("TEST_MYSQL_UTF8_DB");
  srv.user = std::getenv("TEST_MYSQL_UTF8_USER");
  srv.password = std::getenv("TEST_MYSQL_UTF8_PASSWORD");
  return srv;
}

// The stock client's batch output (no TLS, UTF-8 on its side), errors included.
inline std::string StockClient(const TestServer& srv, const std::string& sql) {
  const std::string command = "mariadb --no-defaults --skip-ssl --default-character-set=utf8mb4 -N -B -h " + srv.host +
                              " -P " + std::to_string(srv.port) + " -u " + srv.user + " -p" + srv.password + " " +
                              srv.database + " -e \"" + sql + "\" 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

}  // namespace testsupport
