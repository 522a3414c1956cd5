// The host's hook for letting pending window messages through while the engine walks many rows.
#pragma once

// Lets the user interface repaint and run timers; user input stays queued. None until a host sets it.
using TProcessMessagesHook = void (*)();

// Set once by the application object when it starts and cleared when it ends; passing nullptr clears.
void SetProcessMessagesHook(TProcessMessagesHook hook);

// Calls the hook when one is set; harmless in programs without a user interface.
void ProcessPendingMessages();
