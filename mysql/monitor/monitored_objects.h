// What the SQL monitor needs to know of the engine's connections and cursors, so that
// the monitor does not depend on the engine: the engine's classes implement these.
#pragma once

#include <cstdint>
#include <string>

// A database connection as a trace describes it.
class TMonitoredConnection {
 public:
  // The connection's database name.
  virtual std::string MonitorDatabaseName() const = 0;
  // The connection's last client error message; empty when no error is pending.
  virtual std::string MonitorErrorText() const = 0;

 protected:
  ~TMonitoredConnection() = default;
};

// A cursor as a trace describes it.
class TMonitoredDataSet {
 public:
  virtual const TMonitoredConnection& MonitorConnection() const = 0;
  // The SQL text of a statement cursor; empty for a table cursor.
  virtual std::string MonitorStatementText() const = 0;
  virtual std::string MonitorTableName() const = 0;
  // The current row number of the cursor's result, -1 without a result.
  virtual std::int64_t MonitorRowNumber() const = 0;

 protected:
  ~TMonitoredDataSet() = default;
};
