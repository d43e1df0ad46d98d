// The idle call on the host's own clock: it sleeps until something can change, not
// every tick. Only lower bounds are timed, and upper bounds are generous, so a busy
// machine does not fail them.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/signals.h"

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

class IdleOnTheHostClock : public testing::Test {
 protected:
  void SetUp() override {
    if (FakeClockInUse()) GTEST_SKIP() << "another test of this process set the fake clock";
    ASSERT_EQ(pipe(Fds), 0);
    WatchInput(Fds[0]);
    IdleFor(0);  // forgets the tick read before the test
  }
  void TearDown() override {
    UnwatchInput(Fds[0]);
    for (int fd : Fds)
      if (fd >= 0) close(fd);
  }
  // How long an idle call took that a byte written after `after` would end.
  Clock::duration IdleWithInputAfter(Millis after) {
    std::thread writer([&] {
      std::this_thread::sleep_for(after);
      ASSERT_EQ(write(Fds[1], "x", 1), 1);
    });
    auto start = Clock::now();
    Idle();
    auto took = Clock::now() - start;
    writer.join();
    char c;
    read(Fds[0], &c, 1);
    return took;
  }

  int Fds[2] = {-1, -1};
};

TEST_F(IdleOnTheHostClock, WithNothingDueItSleepsUntilInput) {
  EXPECT_GE(IdleWithInputAfter(Millis{300}), Millis{250}) << "more than five ticks";
}

TEST_F(IdleOnTheHostClock, ALoopReadingTheTicksIsWokenAtTheNextTick) {
  uint16_t ticks = BiosTicks();
  EXPECT_LT(IdleWithInputAfter(Millis{5000}), Millis{3000});
  for (int i = 0; i < 3 && BiosTicks() == ticks; ++i) Idle();
  EXPECT_NE(BiosTicks(), ticks);
}

TEST_F(IdleOnTheHostClock, TheStartOfATimeLimitDoesNotWakeAtTheNextTick) {
  BiosTicksAtStart();
  EXPECT_GE(IdleWithInputAfter(Millis{300}), Millis{250}) << "more than five ticks";
}

// Two seconds ahead: the loop asks for its moment; nothing wakes it in between.
TEST_F(IdleOnTheHostClock, AMomentAskedForEndsTheWaitNotBefore) {
  int64_t second = MonotonicSeconds() + 2;
  auto start = Clock::now();
  int waits = 0;
  while (!SecondReached(second) && waits < 100) {
    Idle();
    ++waits;
  }
  auto took = Clock::now() - start;
  EXPECT_TRUE(SecondReached(second));
  EXPECT_LE(waits, 3);
  EXPECT_GT(took, Millis{1000});
  EXPECT_LT(took, Millis{6000});
}

// An interrupt point that took input in may come after the loop last looked; the wait
// after it must not sleep on what is already taken.
TEST_F(IdleOnTheHostClock, AChangeNotedSinceTheLastWaitIsNotSleptThrough) {
  NoteOutsideChange();
  EXPECT_LT(IdleWithInputAfter(Millis{5000}), Millis{3000});
  EXPECT_GE(IdleWithInputAfter(Millis{300}), Millis{250}) << "only the one wait";
}

// What the last wait's look found on each descriptor: a quiet one need not be looked at
// again at once after it. Where it did not look, it cannot say the descriptor is quiet.
TEST_F(IdleOnTheHostClock, TheLastWaitTellsWhatItsLookFoundOnEachDescriptor) {
  IdleFor(0);
  EXPECT_FALSE(LastWaitFoundInput(Fds[0]));
  EXPECT_TRUE(LastWaitFoundInput(Fds[1])) << "not watched";
  ASSERT_EQ(write(Fds[1], "x", 1), 1);
  EXPECT_FALSE(LastWaitFoundInput(Fds[0])) << "the byte came after the wait";
  IdleFor(0);
  EXPECT_TRUE(LastWaitFoundInput(Fds[0]));
  char c;
  ASSERT_EQ(read(Fds[0], &c, 1), 1);
  close(Fds[1]);
  Fds[1] = -1;
  IdleFor(0);
  EXPECT_TRUE(LastWaitFoundInput(Fds[0])) << "a hang-up is something to look at";
}

// A resize is noted once, and the byte its handler wakes the idle call with is taken
// away, so that the waits after it sleep again.
TEST_F(IdleOnTheHostClock, AResizeSignalIsNotedOnceAndWaitsSleepAfterIt) {
  CatchResizeSignal();
  TakeResizeSignal();
  ASSERT_EQ(raise(SIGWINCH), 0);
  EXPECT_TRUE(TakeResizeSignal());
  EXPECT_FALSE(TakeResizeSignal());
  EXPECT_GE(IdleWithInputAfter(Millis{300}), Millis{250});
}

// The lines' output goes out ahead of the local screen's drawing, though the screen
// started first: the caller does not wait for the sysop's terminal.
std::string StepsRun;
void DrawStep() { StepsRun += 'd'; }
void SendStep() { StepsRun += 's'; }

TEST_F(IdleOnTheHostClock, AStepAddedFirstRunsAheadOfThoseAddedBefore) {
  AddWaitStep(DrawStep);
  AddFirstWaitStep(SendStep);
  AddFirstWaitStep(SendStep);  // once only, still first
  StepsRun.clear();
  IdleFor(0);
  EXPECT_EQ(StepsRun, "sd");
}

// Read just before a second turns: a wait after it sleeps through the turn.
TEST_F(IdleOnTheHostClock, ReadingTheSecondsDoesNotWakeAtTheNextSecond) {
  int64_t toTurn = 1000 - MonotonicMillis() % 1000;
  if (toTurn < 50) toTurn += 1000;
  std::this_thread::sleep_for(Millis{toTurn - 30});
  MonotonicSeconds();
  EXPECT_GE(IdleWithInputAfter(Millis{300}), Millis{250});
}

int WaitsBegun = 0;
void CountWait() { ++WaitsBegun; }

// The loop that read the ticks and asked for a moment waits in the delay: neither wakes
// it before the delay's end.
TEST_F(IdleOnTheHostClock, ADelayWakesOnlyAtItsEnd) {
  AddWaitStep(CountWait);
  BiosTicks();
  WakeBy((MonotonicMillis() + 10) * 1000);
  WaitsBegun = 0;
  auto start = Clock::now();
  Delay(200);
  EXPECT_GE(Clock::now() - start, Millis{200});
  EXPECT_EQ(WaitsBegun, 1);
}

TEST_F(IdleOnTheHostClock, DelayWaitsItsTimeWithoutATickToWakeIt) {
  auto start = Clock::now();
  Delay(400);
  auto took = Clock::now() - start;
  EXPECT_GE(took, Millis{400});
  EXPECT_LT(took, Millis{3000});
}

}  // namespace
