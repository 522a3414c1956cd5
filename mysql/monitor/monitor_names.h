// Names of the SQL monitor's shared objects: one common prefix, which a process may
// change before its first trace (so tests and tools can keep to private objects).
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kDefaultMonitorPrefix = "MySQLAccess.SQL.MONITOR.";

// The prefix in use; the default unless SetMonitorObjectPrefix changed it.
std::string MonitorObjectPrefix();
// Takes effect for shared objects opened afterwards. An empty prefix restores the default.
void SetMonitorObjectPrefix(std::string_view prefix);

struct TMonitorObjectNames {
  explicit TMonitorObjectNames(std::string prefix = MonitorObjectPrefix());

  std::string Mutex() const { return prefix_ + "Mutex"; }
  // Shared block 1 to 5.
  std::string SharedMem(int block) const;
  std::string WriteEvent() const { return prefix_ + "WriteEvent"; }
  std::string WriteFinishedEvent() const { return prefix_ + "WriteFinishedEvent"; }
  std::string ReadEvent() const { return prefix_ + "ReadEvent"; }
  std::string ReadFinishedEvent() const { return prefix_ + "ReadFinishedEvent"; }
  const std::string& Prefix() const { return prefix_; }

 private:
  std::string prefix_;
};
