// The benchmark's runs through the stock C connector.
#include <mysql.h>

#include <cstdio>

#include "store_bench.h"

// Connects once, outside the timed part, then measures running kBenchQuery and reading its whole
// result into client memory with mysql_store_result; when compress is true the client asks for the
// compressed protocol first.
TBenchMeasurement RunConnector(const TBenchSettings& s, bool compress) {
  TBenchMeasurement m;
  MYSQL* mysql = mysql_init(nullptr);
  if (compress) mysql_options(mysql, MYSQL_OPT_COMPRESS, nullptr);
  if (!mysql_real_connect(mysql, s.host.c_str(), s.user.c_str(), s.password.c_str(), s.database.c_str(),
                          static_cast<unsigned>(s.port), nullptr, 0)) {
    // On a failed connect, m carries only this error text, and the handle is freed before
    // returning.
    std::snprintf(m.error, sizeof m.error, "connect: %u %s", mysql_errno(mysql), mysql_error(mysql));
    mysql_close(mysql);
    return m;
  }
  Measure(m, [&] {
    if (mysql_query(mysql, kBenchQuery) != 0) {
      std::snprintf(m.error, sizeof m.error, "query: %u %s", mysql_errno(mysql), mysql_error(mysql));
      return false;
    }
    MYSQL_RES* result = mysql_store_result(mysql);
    if (!result) {
      std::snprintf(m.error, sizeof m.error, "store: %u %s", mysql_errno(mysql), mysql_error(mysql));
      return false;
    }
    const unsigned columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
      const unsigned long* lengths = mysql_fetch_lengths(result);
      ++m.rows;
      for (unsigned c = 0; c < columns; ++c) {
        // A null pointer is SQL NULL; other values add their length plus the low bit of their
        // first byte, so the value '12' adds 2 + ('1' & 1) = 3.
        if (row[c])
          m.bytes += static_cast<long long>(lengths[c]) + (row[c][0] & 1);
        else
          ++m.nulls;
      }
    }
    mysql_free_result(result);
    return true;
  });
  mysql_close(mysql);
  return m;
}
