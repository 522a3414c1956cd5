#include "mysql/monitor/monitor_names.h"

#include <mutex>

namespace {

// Built on first use, so another file's static initialiser may set the prefix, and never
// destroyed, so it outlives everything that may trace at exit.
struct TPrefixState {
  std::mutex lock;
  std::string prefix{kDefaultMonitorPrefix};
};

TPrefixState& PrefixState() {
  static TPrefixState* state = new TPrefixState;
  return *state;
}

}  // namespace

std::string MonitorObjectPrefix() {
  TPrefixState& state = PrefixState();
  std::lock_guard guard(state.lock);
  return state.prefix;
}

void SetMonitorObjectPrefix(std::string_view prefix) {
  TPrefixState& state = PrefixState();
  std::lock_guard guard(state.lock);
  state.prefix = prefix.empty() ? std::string(kDefaultMonitorPrefix) : std::string(prefix);
}

TMonitorObjectNames::TMonitorObjectNames(std::string prefix) : prefix_(std::move(prefix)) {}

std::string TMonitorObjectNames::SharedMem(int block) const {
  return prefix_ + "SharedMem" + (block < 10 ? "0" : "") + std::to_string(block);
}
