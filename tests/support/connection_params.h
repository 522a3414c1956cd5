// The engine's connection parameters for the private test server.
#pragma once

#include "platform/string_list.h"
#include "test_server.h"

namespace testsupport {

// Host, Port, UID, PWD, DatabaseName and a 10-second TIMEOUT; callers change a
// line with SetValue (another password, another database).
TStringList ConnectionParams(const TestServer& srv);

}  // namespace testsupport
