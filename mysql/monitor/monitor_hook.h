// The process-wide SQL monitor hook that the engine reports its database events to,
// and MonitorHook(), which hands it out. The hook publishes through the shared
// memory that monitor applications read; without a publisher it sends nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "mysql/monitor/monitor_publisher.h"
#include "mysql/monitor/monitored_objects.h"
#include "platform/object.h"

class TMySQLMonitorHook : public TObject {
 public:
  // Creates or opens the shared objects and attaches their writer; when that fails the
  // hook stays switched off.
  TMySQLMonitorHook();
  // Traces still queued go out to attached monitors within a bounded wait.
  ~TMySQLMonitorHook() override;

  // Each sends a trace only while the hook is enabled, a monitor is attached and
  // it wants the event's category.
  virtual void TracePrepare(const TMonitoredDataSet& dataSet);
  virtual void TraceDataSetExecute(const TMonitoredDataSet& dataSet, bool succeeded);
  virtual void TraceStatementExecute(const TMonitoredConnection& connection, std::string_view text,
                                     bool succeeded);
  virtual void TraceFetch(const TMonitoredDataSet& dataSet);
  virtual void TraceConnect(const TMonitoredConnection& connection, bool succeeded);
  virtual void TraceDisconnect(const TMonitoredConnection& connection);
  virtual void TraceStartTransaction(const TMonitoredConnection& connection, bool succeeded);
  virtual void TraceCommit(const TMonitoredConnection& connection, bool succeeded);
  virtual void TraceRollback(const TMonitoredConnection& connection, bool succeeded);

  bool Enabled() const { return enabled_; }
  // A publisher is attached (the shared objects are open).
  bool Initialized() const;
  // The attached channel, for inspection; nullptr when none.
  TMonitorPublisher* Publisher() const;
  // Switching off stops the publisher for good.
  void SetEnabled(bool value);
  // Attached monitor applications; 0 without a publisher.
  std::int32_t MonitorCount() const;

  // Gives the hook the channel to the monitors (replacing any earlier one); none detaches.
  void AttachPublisher(std::unique_ptr<TMonitorPublisher> publisher);

  void SendTrace(std::string_view databaseText, std::string_view eventText, std::string_view statementText,
                 TTraceCategory category, bool succeeded, std::string_view errorText);

 private:
  bool Wanted(TTraceCategory category) const;
  void TraceConnectionEvent(const TMonitoredConnection& connection, std::string_view eventText,
                            TTraceCategory category, bool succeeded, bool withError);
  static std::string DataSetStatement(const TMonitoredDataSet& dataSet);

  std::atomic<bool> enabled_{true};
  mutable std::mutex publisherLock_;
  std::unique_ptr<TMonitorPublisher> publisher_;
};

// The process's hook, created on first use; nullptr once the monitor has been shut down.
TMySQLMonitorHook* MonitorHook();

// Frees the hook at program end; later MonitorHook() calls answer nullptr.
void ShutdownMonitorHook();
