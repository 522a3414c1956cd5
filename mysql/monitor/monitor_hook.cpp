#include "mysql/monitor/monitor_hook.h"

#include <pthread.h>

#include <string>

#include "mysql/monitor/shared_memory_publisher.h"

namespace {

// Plain atomics and a mutex with trivial destruction: they stay usable while other
// objects are destroyed at program end, after the hook itself is gone.
constinit std::atomic<TMySQLMonitorHook*> gHook{nullptr};
constinit std::atomic<bool> gFinalizing{false};
std::mutex gHookCreation;

// In a forked child, the parent's hook: kept (never freed, its thread is not
// there) so that it stays reachable rather than silently abandoned. Atomic, as a
// plain pointer that is never read lets the compiler drop the store, and the hook
// with it (the leak checker then reports it).
constinit std::atomic<TMySQLMonitorHook*> gParentHookInChild{nullptr};

struct TMonitorShutdownAtExit {
  ~TMonitorShutdownAtExit() { ShutdownMonitorHook(); }
} gShutdownAtExit;

}  // namespace

TMySQLMonitorHook::TMySQLMonitorHook() {
  try {
    publisher_ = std::make_unique<TSharedMemoryPublisher>();
  } catch (...) {
    // Without the shared objects the program runs untraced; it says nothing about it.
    SetEnabled(false);
  }
}

TMySQLMonitorHook::~TMySQLMonitorHook() {
  std::lock_guard lock(publisherLock_);
  if (publisher_) publisher_->Finish();
}

TMonitorPublisher* TMySQLMonitorHook::Publisher() const {
  std::lock_guard lock(publisherLock_);
  return publisher_.get();
}

bool TMySQLMonitorHook::Initialized() const {
  std::lock_guard lock(publisherLock_);
  return publisher_ != nullptr;
}

void TMySQLMonitorHook::SetEnabled(bool value) {
  enabled_ = value;
  if (value) return;
  std::lock_guard lock(publisherLock_);
  if (publisher_) publisher_->Stop();
}

std::int32_t TMySQLMonitorHook::MonitorCount() const {
  std::lock_guard lock(publisherLock_);
  return publisher_ ? publisher_->MonitorCount() : 0;
}

void TMySQLMonitorHook::AttachPublisher(std::unique_ptr<TMonitorPublisher> publisher) {
  std::unique_ptr<TMonitorPublisher> previous;
  {
    std::lock_guard lock(publisherLock_);
    previous = std::move(publisher_);
    publisher_ = std::move(publisher);
  }
  if (previous) previous->Stop();
}

bool TMySQLMonitorHook::Wanted(TTraceCategory category) const {
  if (!enabled_) return false;
  std::lock_guard lock(publisherLock_);
  return publisher_ && publisher_->MonitorCount() > 0 && publisher_->CategoryWanted(category);
}

void TMySQLMonitorHook::SendTrace(std::string_view databaseText, std::string_view eventText,
                                  std::string_view statementText, TTraceCategory category, bool succeeded,
                                  std::string_view errorText) {
  TMySQLTraceObject trace;
  trace.Category = category;
  trace.EventText = eventText;
  trace.Moment = Now();
  trace.DatabaseText = databaseText;
  trace.Succeeded = succeeded ? 1 : 0;
  trace.StatementText = statementText;
  trace.ErrorText = errorText;
  std::lock_guard lock(publisherLock_);
  if (!enabled_ || !publisher_) return;
  // Tracing must never change the outcome of the database call that reports it.
  try {
    publisher_->Publish(std::move(trace));
  } catch (...) {
  }
}

std::string TMySQLMonitorHook::DataSetStatement(const TMonitoredDataSet& dataSet) {
  std::string text = dataSet.MonitorStatementText();
  return text.empty() ? dataSet.MonitorTableName() : text;
}

void TMySQLMonitorHook::TraceConnectionEvent(const TMonitoredConnection& connection, std::string_view eventText,
                                             TTraceCategory category, bool succeeded, bool withError) {
  if (!Wanted(category)) return;
  SendTrace(connection.MonitorDatabaseName(), eventText, {}, category, succeeded,
            withError ? connection.MonitorErrorText() : std::string());
}

void TMySQLMonitorHook::TracePrepare(const TMonitoredDataSet& dataSet) {
  if (!Wanted(TTraceCategory::Prepare)) return;
  SendTrace(dataSet.MonitorConnection().MonitorDatabaseName(), "Prepare", DataSetStatement(dataSet),
            TTraceCategory::Prepare, true, {});
}

void TMySQLMonitorHook::TraceDataSetExecute(const TMonitoredDataSet& dataSet, bool succeeded) {
  if (!Wanted(TTraceCategory::Execute)) return;
  const TMonitoredConnection& connection = dataSet.MonitorConnection();
  SendTrace(connection.MonitorDatabaseName(), "Execute", DataSetStatement(dataSet), TTraceCategory::Execute,
            succeeded, connection.MonitorErrorText());
}

void TMySQLMonitorHook::TraceStatementExecute(const TMonitoredConnection& connection, std::string_view text,
                                              bool succeeded) {
  if (!Wanted(TTraceCategory::Execute)) return;
  SendTrace(connection.MonitorDatabaseName(), "Execute", text, TTraceCategory::Execute, succeeded,
            connection.MonitorErrorText());
}

void TMySQLMonitorHook::TraceFetch(const TMonitoredDataSet& dataSet) {
  if (!Wanted(TTraceCategory::Fetch)) return;
  const std::string source =
      dataSet.MonitorStatementText().empty() ? dataSet.MonitorTableName() : std::string("Query");
  const std::string text = source + ": Row # " + std::to_string(dataSet.MonitorRowNumber()) + "\r\n";
  SendTrace(dataSet.MonitorConnection().MonitorDatabaseName(), "Fetch", text, TTraceCategory::Fetch, true, {});
}

void TMySQLMonitorHook::TraceConnect(const TMonitoredConnection& connection, bool succeeded) {
  TraceConnectionEvent(connection, "Connect", TTraceCategory::Connect, succeeded, true);
}

void TMySQLMonitorHook::TraceDisconnect(const TMonitoredConnection& connection) {
  TraceConnectionEvent(connection, "Disconnect", TTraceCategory::Connect, true, false);
}

void TMySQLMonitorHook::TraceStartTransaction(const TMonitoredConnection& connection, bool succeeded) {
  TraceConnectionEvent(connection, "Start transaction", TTraceCategory::Transaction, succeeded, true);
}

void TMySQLMonitorHook::TraceCommit(const TMonitoredConnection& connection, bool succeeded) {
  TraceConnectionEvent(connection, "Commit (Hard commit)", TTraceCategory::Transaction, succeeded, true);
}

void TMySQLMonitorHook::TraceRollback(const TMonitoredConnection& connection, bool succeeded) {
  TraceConnectionEvent(connection, "Rollback", TTraceCategory::Transaction, succeeded, true);
}

TMySQLMonitorHook* MonitorHook() {
  TMySQLMonitorHook* hook = gHook.load(std::memory_order_acquire);
  if (hook || gFinalizing.load()) return hook;
  std::lock_guard lock(gHookCreation);
  // A forked child has no writer thread; it leaves the parent's hook alone (never
  // joining a thread that is not there) and makes its own on first use.
  static const int forkHandler = pthread_atfork(nullptr, nullptr, [] { gParentHookInChild.store(gHook.exchange(nullptr)); });
  (void)forkHandler;
  hook = gHook.load(std::memory_order_acquire);
  if (!hook && !gFinalizing.load()) {
    hook = new TMySQLMonitorHook();
    gHook.store(hook, std::memory_order_release);
  }
  return hook;
}

void ShutdownMonitorHook() {
  gFinalizing.store(true);
  std::lock_guard lock(gHookCreation);
  delete gHook.exchange(nullptr);
}
