/*
 * Prints the connection report on stdout with printf. It flushes the batch writer first, so the
 * report comes after any rows already buffered. The cipher line appears only when SSL is on.
 */
#include "tools/mysqlq/connection_report.h"

#include <cstdio>

void PrintConnectionReport(TBatchWriter& out, const TMysqlClient& client) {
  out.Flush();
  std::printf("Server version: %s\n", client.ServerVersion().c_str());
  std::printf("Thread id: %u\n", client.ThreadId());
  std::printf("Compression: %s\n", client.Compressed() ? "on" : "off");
  std::printf("SSL: %s\n", client.UsingSsl() ? "on" : "off");
  if (client.UsingSsl()) std::printf("SSL cipher: %s\n", client.SslCipher().c_str());
  std::fflush(stdout);
}
