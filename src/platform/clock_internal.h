#pragma once
#include <cstdint>
// Between the clock and the rest of the platform.

// Microseconds until the tick count next changes (at least 1).
int64_t MicrosToNextTick();

// A clock that only moves forward, for measuring short intervals; the fake clock when
// one is in use.
int64_t MonotonicMicros();
// The host's own monotonic clock, also under the fake one: for pacing host I/O.
int64_t HostMonotonicMicros();
// From now on (hold) both clocks above answer with the host's moment now, read once,
// until the hold ends or is taken again: an interrupt point's steps share one read.
void HoldHostClock(bool hold);
