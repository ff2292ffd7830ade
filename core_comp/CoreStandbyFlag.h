#pragma once

#include <atomic>

// True exactly while the core state is STANDBY. The core state machine
// writes it on every state change; the control loop reads it on its own
// thread to limit the heater power in standby. Defined once for the whole
// program (inline variable), so every object that includes it shares it.
inline std::atomic<bool> ovenIsInStandbyMode{false};
