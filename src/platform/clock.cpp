// The DOS clock and the BIOS tick count, from the host's local time or a fake clock.
#include "platform/clock.h"

#include <time.h>

#include "platform/clock_internal.h"
#include "platform/idle.h"

namespace {

constexpr int64_t MicrosPerSecond = 1000000;
constexpr int64_t MicrosPerDay = 86400 * MicrosPerSecond;
// The PC timer: 1193180 Hz divided by 65536, about 18.2 ticks a second.
constexpr int64_t TimerHz = 1193180;
constexpr int64_t TimerDivisor = 65536;
// The BIOS starts the count again at 1800B0h, a few milliseconds before midnight.
constexpr int64_t TicksPerDay = 0x1800B0;

struct FakeClock {
  bool InUse = false;
  int64_t Now = 0;        // local microseconds
  int64_t Monotonic = 0;  // microseconds since the fake clock was started
};
FakeClock Fake;

// While an interrupt point's steps run, they all take the moment it began: a point is
// passed thousands of times a screen, and one read of the host's clock serves them all.
struct HeldClock {
  bool Held = false;
  int64_t Micros = 0;
};
HeldClock Host;

int64_t ReadHostClock() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * MicrosPerSecond + ts.tv_nsec / 1000;
}

// The offset from UTC changes only between two seconds: the time zone rules are asked
// once a second, not at each of the many clock reads a send makes.
struct UtcOffset {
  time_t Second = -1;
  long Seconds = 0;
};
UtcOffset LastOffset;

long UtcOffsetAt(time_t second) {
  if (second != LastOffset.Second) {
    struct tm local {};
    localtime_r(&second, &local);
    LastOffset = {second, local.tm_gmtoff};
  }
  return LastOffset.Seconds;
}

int64_t MicrosSinceMidnight(int64_t localMicros) {
  int64_t m = localMicros % MicrosPerDay;
  return m < 0 ? m + MicrosPerDay : m;
}

int64_t TicksAt(int64_t microsOfDay) {
  int64_t t = microsOfDay * TimerHz / (TimerDivisor * MicrosPerSecond);
  return t < TicksPerDay ? t : TicksPerDay - 1;
}

// The first microsecond of the day at which tick t has begun.
int64_t TickStart(int64_t t) {
  int64_t scale = TimerDivisor * MicrosPerSecond;
  return (t * scale + TimerHz - 1) / TimerHz;
}

struct tm LocalFields(int64_t localMicros) {
  int64_t secs = localMicros / MicrosPerSecond;
  if (localMicros < 0 && localMicros % MicrosPerSecond != 0) --secs;
  time_t t = static_cast<time_t>(secs);
  struct tm fields {};
  gmtime_r(&t, &fields);  // the value is local time already
  return fields;
}

}  // namespace

int64_t ClockNowMicros() {
  if (Fake.InUse) return Fake.Now;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<int64_t>(ts.tv_sec) + UtcOffsetAt(ts.tv_sec)) * MicrosPerSecond +
         ts.tv_nsec / 1000;
}

int64_t HostMonotonicMicros() { return Host.Held ? Host.Micros : ReadHostClock(); }

void HoldHostClock(bool hold) {
  Host.Held = hold;
  if (hold) Host.Micros = ReadHostClock();
}

int64_t MonotonicMicros() { return Fake.InUse ? Fake.Monotonic : HostMonotonicMicros(); }

int64_t MonotonicSeconds() {
  InterruptPoint();
  return MonotonicMicros() / MicrosPerSecond;
}

bool SecondReached(int64_t second) {
  InterruptPoint();
  int64_t moment = second * MicrosPerSecond;
  if (MonotonicMicros() >= moment) return true;
  WakeBy(moment);
  return false;
}

int64_t MonotonicMillis() {
  InterruptPoint();
  return MonotonicMicros() / 1000;
}

DosDate GetDate() {
  InterruptPoint();
  struct tm f = LocalFields(ClockNowMicros());
  return {static_cast<uint16_t>(f.tm_year + 1900), static_cast<uint8_t>(f.tm_mon + 1),
          static_cast<uint8_t>(f.tm_mday), static_cast<uint8_t>(f.tm_wday)};
}

DosTime GetTime() {
  InterruptPoint();
  int64_t now = ClockNowMicros();
  struct tm f = LocalFields(now);
  auto hundredths = static_cast<uint8_t>(MicrosSinceMidnight(now) % MicrosPerSecond / 10000);
  return {static_cast<uint8_t>(f.tm_hour), static_cast<uint8_t>(f.tm_min),
          static_cast<uint8_t>(f.tm_sec), hundredths};
}

uint16_t BiosTicksAtStart() {
  InterruptPoint();
  return static_cast<uint16_t>(TicksAt(MicrosSinceMidnight(ClockNowMicros())));
}

uint16_t BiosTicks() {
  uint16_t ticks = BiosTicksAtStart();
  WatchTicks();
  return ticks;
}

int64_t MicrosToNextTick() {
  int64_t now = MicrosSinceMidnight(ClockNowMicros());
  int64_t t = TicksAt(now) + 1;
  int64_t next = t < TicksPerDay ? TickStart(t) : MicrosPerDay;  // at midnight: 0 again
  return next - now;
}

int MillisToNextTick() { return static_cast<int>((MicrosToNextTick() + 999) / 1000); }

void Delay(unsigned ms) {
  if (Fake.InUse) {
    InterruptPoint();
    AdvanceFakeClock(static_cast<int64_t>(ms) * 1000);
    return;
  }
  int64_t until = MonotonicMicros() + static_cast<int64_t>(ms) * 1000;
  // The loop that asked for the moments due so far waits in here until the end.
  ForgetWhatWasAskedFor();
  for (;;) {
    int64_t left = until - MonotonicMicros();
    if (left <= 0) return;
    IdleFor(static_cast<int>((left + 999) / 1000));
  }
}

void UseFakeClock(int64_t localMicros) {
  Fake.InUse = true;
  Fake.Now = localMicros;
  Fake.Monotonic = 0;
}

void AdvanceFakeClock(int64_t micros) {
  Fake.Now += micros;
  Fake.Monotonic += micros;
}

void StepWallClock(int64_t micros) { Fake.Now += micros; }

bool FakeClockInUse() { return Fake.InUse; }
