#pragma once
#include <cstdint>
// Between the clock and the rest of the platform.

// Microseconds until the tick count next changes (at least 1).
int64_t MicrosToNextTick();

// A clock that only moves forward, for measuring short intervals; the fake clock when
// one is in use.
int64_t MonotonicMicros();
