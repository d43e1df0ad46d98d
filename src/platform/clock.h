#pragma once
#include <cstdint>

// DOS date and time and the BIOS tick count. Nothing in the door reads the host clock
// but through here; every wait goes through Delay or the idle call.

struct DosDate {
  uint16_t Year;
  uint8_t Month;      // 1..12
  uint8_t Day;        // 1..31
  uint8_t DayOfWeek;  // 0 = Sunday
};

struct DosTime {
  uint8_t Hour, Minute, Second, Hundredths;
};

DosDate GetDate();
DosTime GetTime();

// The low word of the 18.2 Hz tick count since midnight (0040:006Ch). The loop that
// reads it is taken to wait on it: the next idle wait ends at the next tick.
uint16_t BiosTicks();
// The same word read where no loop waits on it (the start of a time limit), which leaves
// the next idle wait as it is.
uint16_t BiosTicksAtStart();

// Milliseconds until the tick count next changes (0..55).
int MillisToNextTick();

// Waits ms milliseconds; input arriving meanwhile is serviced but does not end the wait,
// and neither do the next tick or the moments asked for before it: nothing that asked
// can look before the delay is over.
void Delay(unsigned ms);

// Local wall-clock time in microseconds since 1970-01-01 00:00 local time.
int64_t ClockNowMicros();

// Whole seconds on a clock that only moves forward, whatever happens to the time of day
// (summer time ending, the host's clock being set): for how long something has lasted.
// Reading it leaves the idle waits as they are: a loop waiting for a second asks
// SecondReached.
int64_t MonotonicSeconds();
// The same clock in milliseconds, for waits that end as soon as something happens.
int64_t MonotonicMillis();
// Whether MonotonicSeconds has reached second; until it has, idle waits end when it
// does.
bool SecondReached(int64_t second);

// Tests: a fake clock starting at the given local time (its monotonic side at 0). Delays
// and idle waits advance it at once instead of sleeping.
void UseFakeClock(int64_t localMicros);
void AdvanceFakeClock(int64_t micros);
// The time of day jumps by micros (back when negative); the monotonic side stays.
void StepWallClock(int64_t micros);
bool FakeClockInUse();
