// The connection report of mysqlq --status: server version, thread id, compression, SSL.
#pragma once

#include "mysql/client/mysql_client.h"
#include "tools/mysqlq/batch_output.h"

void PrintConnectionReport(TBatchWriter& out, const TMysqlClient& client);
