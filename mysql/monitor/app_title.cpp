#include "mysql/monitor/app_title.h"

#include <errno.h>

#include <mutex>

namespace {

struct TTitleState {
  std::mutex lock;
  std::string title;
};

// Never destroyed: traces may still be sent while other objects are torn down at exit.
TTitleState& TitleState() {
  static TTitleState* state = new TTitleState;
  return *state;
}

}  // namespace

std::string ApplicationTitle() {
  TTitleState& state = TitleState();
  std::lock_guard guard(state.lock);
  if (!state.title.empty()) return state.title;
  return program_invocation_short_name ? program_invocation_short_name : "";
}

void SetApplicationTitle(std::string_view title) {
  TTitleState& state = TitleState();
  std::lock_guard guard(state.lock);
  state.title = title;
}
