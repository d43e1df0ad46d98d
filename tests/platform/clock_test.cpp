// The DOS clock and the BIOS tick count on the fake clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/clock.h"
#include "platform/idle.h"

namespace {

int64_t LocalMicros(int year, int month, int day, int hour, int minute, int second,
                    int micros = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int64_t>(timegm(&t)) * 1000000 + micros;
}

}  // namespace

TEST(Clock, DateAndTimeOfTheFakeClock) {
  UseFakeClock(LocalMicros(2024, 2, 29, 13, 45, 30, 257000));
  DosTime t = GetTime();
  EXPECT_EQ(t.Hour, 13);
  EXPECT_EQ(t.Minute, 45);
  EXPECT_EQ(t.Second, 30);
  EXPECT_EQ(t.Hundredths, 25);
  DosDate d = GetDate();
  EXPECT_EQ(d.Year, 2024);
  EXPECT_EQ(d.Month, 2);
  EXPECT_EQ(d.Day, 29);
  EXPECT_EQ(d.DayOfWeek, 4);  // a Thursday
}

TEST(Clock, TicksCountFromMidnightAt18Point2Hertz) {
  struct {
    int Hour, Minute, Second, Micros;
    uint16_t Ticks;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {0, 0, 0, 54925, 0},    // the first tick lasts 54925.4 us
      {0, 0, 0, 54926, 1},
      {0, 0, 1, 0, 18},
      {12, 0, 0, 0, 88},      // 786520 = 0C0058h: the low word
      {23, 59, 59, 999999, 0x00AF},  // the last count, 17FFFFh + B0h
  };
  for (const auto& c : cases) {
    UseFakeClock(LocalMicros(2024, 5, 1, c.Hour, c.Minute, c.Second, c.Micros));
    EXPECT_EQ(BiosTicks(), c.Ticks) << c.Hour << ":" << c.Minute << ":" << c.Second << "." << c.Micros;
  }
}

TEST(Clock, MidnightStartsTheCountAndTheDateAgain) {
  UseFakeClock(LocalMicros(2023, 12, 31, 23, 59, 59, 990000));
  EXPECT_EQ(GetDate().Day, 31);
  EXPECT_EQ(MillisToNextTick(), 10);  // the next change is midnight itself
  Delay(20);
  EXPECT_EQ(BiosTicks(), 0);
  DosDate d = GetDate();
  EXPECT_EQ(d.Year, 2024);
  EXPECT_EQ(d.Month, 1);
  EXPECT_EQ(d.Day, 1);
  DosTime t = GetTime();
  EXPECT_EQ(t.Hour, 0);
  EXPECT_EQ(t.Second, 0);
  EXPECT_EQ(t.Hundredths, 1);
}

TEST(Clock, WaitsAdvanceTheFakeClockInsteadOfSleeping) {
  int64_t start = LocalMicros(2024, 5, 1, 10, 0, 0);
  UseFakeClock(start);
  Delay(1500);
  EXPECT_EQ(ClockNowMicros() - start, 1500000);
  IdleFor(30);
  EXPECT_EQ(ClockNowMicros() - start, 1530000);
  // The idle call wakes at the next tick: every call moves the count by one.
  uint16_t ticks = BiosTicks();
  Idle();
  EXPECT_EQ(BiosTicks(), static_cast<uint16_t>(ticks + 1));
  Idle();
  EXPECT_EQ(BiosTicks(), static_cast<uint16_t>(ticks + 2));
  EXPECT_EQ(MillisToNextTick(), 55);  // standing at the start of a tick
}

TEST(Idle, InputOnAWatchedDescriptorEndsTheWaitWithoutAdvancingTheClock) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  WatchInput(fds[0]);
  int64_t start = LocalMicros(2024, 5, 1, 10, 0, 0);
  UseFakeClock(start);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  Idle();
  IdleFor(500);
  EXPECT_EQ(ClockNowMicros(), start);
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);
  IdleFor(500);
  EXPECT_EQ(ClockNowMicros(), start + 500000);
  UnwatchInput(fds[0]);
  ASSERT_EQ(write(fds[1], "x", 1), 1);  // no longer watched: the wait is not cut short
  IdleFor(500);
  EXPECT_EQ(ClockNowMicros(), start + 1000000);
  close(fds[0]);
  close(fds[1]);
}

namespace {

bool Recording = false;
std::string StepLog;

void StepA() {
  if (!Recording) return;
  StepLog += 'A';
  InterruptPoint();  // as a handler reading a port would
}

void StepB() {
  if (Recording) StepLog += 'B';
}

}  // namespace

TEST(Idle, InterruptPointRunsEachStepOnceInOrderAndNeverNested) {
  AddInterruptPointStep(StepA);
  AddInterruptPointStep(StepB);
  AddInterruptPointStep(StepA);
  Recording = true;
  InterruptPoint();
  InterruptPoint();
  Recording = false;
  EXPECT_EQ(StepLog, "ABAB");
}
