// The engine cursor's side of the store benchmarks.
#include <cstdio>
#include <vector>

#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/record_layout.h"
#include "platform/string_list.h"
#include "store_bench.h"

// Opens a native engine connection from Host, Port, UID, PWD and DatabaseName parameters, then
// measures a table cursor over res_bench that copies each row into one reused record buffer and
// counts rows and NULL fields; m.bytes is left untouched.
TBenchMeasurement RunCursorWalk(const TBenchSettings& s) {
  TBenchMeasurement m;
  TStringList params;
  params.Add("Host=" + s.host);
  params.Add("Port=" + std::to_string(s.port));
  params.Add("UID=" + s.user);
  params.Add("PWD=" + s.password);
  params.Add("DatabaseName=" + s.database);
  TNativeConnect connection(0);
  // Connect failures arrive as exceptions and end the run with a "connect:" error before anything
  // is measured.
  try {
    connection.LoadParams(params);
    connection.Connect();
  } catch (const std::exception& e) {
    std::snprintf(m.error, sizeof m.error, "connect: %s", e.what());
    return m;
  }
  Measure(m, [&] {
    try {
      TNativeDataSet* cursor = connection.CreateTableCursor("res_bench", "", 0, -1);
      // Sized from the cursor so GetNextRecord has room for a full record.
      std::vector<std::uint8_t> record(static_cast<std::size_t>(cursor->RecordBufferSize()));
      const int fields = cursor->FieldCount();
      cursor->SetToBegin();
      for (;;) {
        try {
          cursor->GetNextRecord(0, record.data(), nullptr);
        } catch (const EmySQLException& e) {
          // The end of the table comes as an EmySQLException with engAtEndOfTable and ends the
          // walk; any other engine error is rethrown to the outer handler and recorded as a
          // "cursor:" error.
          if (e.ErrorCode == engAtEndOfTable) break;
          throw;
        }
        ++m.rows;
        // FieldAt numbers fields from 1, and each field's null flag sits at its descriptor's
        // NullOffset inside the record.
        for (int k = 1; k <= fields; ++k) {
          if (NullIndicatorSet(record.data() + cursor->FieldAt(k).Descriptor.NullOffset)) ++m.nulls;
        }
      }
      delete cursor;
      return true;
    } catch (const std::exception& e) {
      std::snprintf(m.error, sizeof m.error, "cursor: %s", e.what());
      return false;
    }
  });
  return m;
}
