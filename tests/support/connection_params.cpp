/*
 * Builds the engine's name=value connection lines from a test server's coordinates, with a fixed
 * 10-second TIMEOUT.
 */
#include "connection_params.h"

namespace testsupport {

TStringList ConnectionParams(const TestServer& srv) {
  TStringList params;
  params.Add("Host=" + srv.host);
  params.Add("Port=" + std::to_string(srv.port));
  params.Add("UID=" + srv.user);
  params.Add("PWD=" + srv.password);
  params.Add("DatabaseName=" + srv.database);
  params.Add("TIMEOUT=10");
  return params;
}

}  // namespace testsupport
