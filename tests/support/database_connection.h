// A database component connected to a private test server, for the tests of the components
// and of the controls that show them.
#pragma once

#include <cstdint>
#include <memory>

#include "mysql/components/mysql_database.h"
#include "test_server.h"

namespace testsupport {

// Connect() throws as the component does when the server refuses.
inline std::unique_ptr<TmySQLDatabase> ConnectDatabase(const TestServer& srv) {
  auto db = std::make_unique<TmySQLDatabase>();
  db->SetHost(srv.host);
  db->SetPort(static_cast<std::uint32_t>(srv.port));
  db->SetUserName(srv.user);
  db->SetUserPassword(srv.password);
  db->SetDatabaseName(srv.database);
  db->SetConnectionTimeout(10);
  db->Connect();
  return db;
}

}  // namespace testsupport
