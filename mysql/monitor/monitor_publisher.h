// A trace record and the channel that carries trace records to monitor applications
// (the shared-memory writer, which the hook attaches when it is created; tests may
// attach their own). The hook sends through the channel it has been given.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date_time.h"

enum class TTraceCategory : std::uint8_t {
  Prepare = 0,
  Execute = 1,
  Fetch = 2,
  Connect = 3,  // connect and disconnect
  Transaction = 4,
};

struct TMySQLTraceObject {
  TTraceCategory Category = TTraceCategory::Prepare;
  std::string EventText;
  TDateTime Moment = 0;  // local time the trace was made
  std::string DatabaseText;
  std::uint8_t Succeeded = 1;
  std::string StatementText;
  std::string AppTitle;  // left empty by the hook: the channel knows the application
  std::string ErrorText;
};

class TMonitorPublisher {
 public:
  virtual ~TMonitorPublisher() = default;

  // Monitor applications attached now; 0 when none is.
  virtual std::int32_t MonitorCount() const = 0;
  // Whether the attached monitors asked for events of this category.
  virtual bool CategoryWanted(TTraceCategory category) const = 0;
  // Queues the trace for the monitors; must not block on them.
  virtual void Publish(TMySQLTraceObject trace) = 0;
  // Stops sending for good (the hook was switched off); queued traces may be dropped.
  virtual void Stop() {}
  // Stops sending at program end; traces already queued still go out, within a
  // bounded wait.
  virtual void Finish() { Stop(); }
};
