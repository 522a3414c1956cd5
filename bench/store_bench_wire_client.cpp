// The benchmark's runs through TMysqlClient, and the table it reads.
#include <cstdio>
#include <memory>

#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "store_bench.h"

// Connects through TMysqlClient with reconnect off and compression as requested, then measures one
// query read row by row from First to Eof.
TBenchMeasurement RunWireClient(const TBenchSettings& s, bool compress) {
  TBenchMeasurement m;
  TMysqlClient client;
  client.SetCompress(compress);
  client.SetReconnect(false);
  // A connection that did not end up in the requested compression mode counts as a failed connect,
  // so it is never measured.
  if (!client.RealConnect(s.host, s.user, s.password, s.database, s.port, "", true, 0) ||
      client.Compressed() != compress) {
    std::snprintf(m.error, sizeof m.error, "connect: %d %s", client.ErrorNumber(), client.ErrorMessage().c_str());
    return m;
  }
  Measure(m, [&] {
    bool success = false;
    std::unique_ptr<TMysqlResult> result = client.Query(kBenchQuery, true, success);
    if (!result) {
      std::snprintf(m.error, sizeof m.error, "query: %d %s", client.ErrorNumber(), client.ErrorMessage().c_str());
      return false;
    }
    const int columns = result->FieldCount();
    for (result->First(); !result->Eof(); result->Next()) {
      ++m.rows;
      for (int c = 0; c < columns; ++c) {
        const char* value = result->ValueAt(c);
        // A null pointer is SQL NULL; other values add their length plus the low bit of their
        // first byte, counted the same way as the connector run.
        if (value)
          m.bytes += result->LengthAt(c) + (value[0] & 1);
        else
          ++m.nulls;
      }
    }
    return true;
  });
  return m;
}

// Recreates res_bench with s.rows rows over an uncompressed connection. Each statement runs only
// while ok is still true, so a failed connect runs none, and the first failure is printed to
// stderr.
bool PrepareBenchTable(const TBenchSettings& s) {
  TMysqlClient client;
  client.SetCompress(false);
  bool ok = client.RealConnect(s.host, s.user, s.password, s.database, s.port, "", true, 0);
  // Rows come from seq_1_to_N. Note is NULL when seq is a multiple of 4 and descr when seq is a
  // multiple of 3, so seq 12 has both NULL.
  const std::string statements[] = {
      "DROP TABLE IF EXISTS res_bench",
      "CREATE TABLE res_bench (id INT PRIMARY KEY, code VARCHAR(20) NOT NULL, name VARCHAR(60) NOT NULL, "
      "price DECIMAL(10,2), qty BIGINT, ratio DOUBLE, created DATETIME, note VARCHAR(100), flag TINYINT, "
      "descr TEXT) ENGINE=InnoDB",
      "INSERT INTO res_bench SELECT seq, CONCAT('C', LPAD(seq, 8, '0')), CONCAT('Filial ', seq, ' Comercio Ltda'), "
      "seq * 1.25, seq * 1000, seq / 7, '2020-01-01 00:00:00' + INTERVAL seq MINUTE, "
      "IF(seq % 4 = 0, NULL, CONCAT('observacao ', seq)), seq % 2, "
      "IF(seq % 3 = 0, NULL, REPEAT('x', seq % 64)) FROM seq_1_to_" +
          std::to_string(s.rows),
  };
  for (const std::string& sql : statements) {
    if (!ok) break;
    client.Query(sql, true, ok);
  }
  if (!ok) std::fprintf(stderr, "ERROR %d: %s\n", client.ErrorNumber(), client.ErrorMessage().c_str());
  return ok;
}
