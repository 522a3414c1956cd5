#include "platform/message_pump.h"

#include <atomic>

namespace {
// Process-wide: there is one user interface per process. Written by the application object on the
// user-interface thread at start and end; read by the engine on the same thread. Atomic all the same,
// so a worker that asks by mistake reads a whole pointer.
std::atomic<TProcessMessagesHook> gHook{nullptr};
}  // namespace

void SetProcessMessagesHook(TProcessMessagesHook hook) { gHook.store(hook); }

void ProcessPendingMessages() {
  if (const TProcessMessagesHook hook = gHook.load()) hook();
}
