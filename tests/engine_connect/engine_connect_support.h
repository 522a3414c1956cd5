// Helpers of the engine connection tests: parameter lists for the private server,
// reading session state through a connection's client, and recording the traces
// that the engine sends to the monitor hook.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mysql/client/mysql_result.h"
#include "mysql/engine/native_connect.h"
#include "mysql/monitor/monitor_hook.h"
#include "platform/string_list.h"
#include "connection_params.h"
#include "test_server.h"

namespace engconn {

inline TStringList ParamsFor(const testsupport::TestServer& srv, const std::string& database = "") {
  TStringList params = testsupport::ConnectionParams(srv);
  if (!database.empty()) params.SetValue("DatabaseName", database);
  return params;
}

// A connected engine connection to the private server.
inline std::unique_ptr<TNativeConnect> Connected(const testsupport::TestServer& srv, TConnectOptions options = 0,
                                                 const std::string& database = "") {
  auto connection = std::make_unique<TNativeConnect>(options);
  connection->LoadParams(ParamsFor(srv, database));
  connection->Connect();
  return connection;
}

// The first column of the first row of a query on the connection's own session.
inline std::string QueryValue(TNativeConnect& connection, const std::string& sql, int column = 0) {
  bool ok = false;
  auto result = connection.Client->Query(sql, true, ok);
  if (!ok || !result || result->RowCount() == 0) return "<none>";
  result->First();
  const char* value = result->ValueAt(column);
  return value ? value : "<null>";
}

inline long SessionCounter(TNativeConnect& connection, const std::string& name) {
  return std::stol(QueryValue(connection, "SHOW SESSION STATUS LIKE '" + name + "'", 1));
}

// Collects every trace while attached to the process's hook, as a monitor wanting
// every category would see them.
class TraceRecorder {
 public:
  TraceRecorder() {
    auto publisher = std::make_unique<Publisher>(*this);
    MonitorHook()->AttachPublisher(std::move(publisher));
  }
  ~TraceRecorder() { MonitorHook()->AttachPublisher(nullptr); }

  std::vector<TMySQLTraceObject> Traces() {
    std::lock_guard lock(mutex_);
    return traces_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    traces_.clear();
  }

  int monitors = 1;
  bool wantsAll = true;

 private:
  class Publisher : public TMonitorPublisher {
   public:
    explicit Publisher(TraceRecorder& owner) : owner_(owner) {}
    std::int32_t MonitorCount() const override { return owner_.monitors; }
    bool CategoryWanted(TTraceCategory category) const override {
      return owner_.wantsAll || category == TTraceCategory::Execute;
    }
    void Publish(TMySQLTraceObject trace) override {
      std::lock_guard lock(owner_.mutex_);
      owner_.traces_.push_back(std::move(trace));
    }

   private:
    TraceRecorder& owner_;
  };

  std::mutex mutex_;
  std::vector<TMySQLTraceObject> traces_;
};

}  // namespace engconn
