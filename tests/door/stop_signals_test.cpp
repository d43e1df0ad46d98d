// Stop signals from outside end the door through its exit handler with exit code 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "door/key_input.h"
#include "door_test_support.h"
#include "platform/clock.h"
#include "platform/halt.h"
#include "platform/idle.h"
#include "platform/signals.h"

namespace {

class StopSignals : public testing::Test {
 protected:
  void SetUp() override {
    ResetDoorState();
    CatchStopSignals();
  }
};

TEST_F(StopSignals, TermAndIntEndTheKeyWaitThroughTheExitHandler) {
  StartCallAt(8, 0, 0);
  SetExitHandler(ReportEnd);
  for (int signal : {SIGTERM, SIGINT}) {
    EXPECT_EXIT(
        {
          raise(signal);
          EXPECT_FALSE(HangupReceived());
          DoorGetKey();
        },
        testing::ExitedWithCode(0), "^ended at 08:00:00\n")
        << signal;
  }
}

TEST_F(StopSignals, DoorEndsAtTheNextWaitNotInTheMiddleOfWork) {
  StartCallAt(8, 0, 0);
  SetExitHandler(ReportEnd);
  EXPECT_EXIT(
      {
        raise(SIGTERM);
        InterruptPoint();  // a clock or keyboard read within an operation
        std::fprintf(stderr, "still working\n");
        Idle();
      },
      testing::ExitedWithCode(0), "^still working\nended at 08:00:00\n");
}

TEST_F(StopSignals, PipeWithoutReaderDoesNotKillTheDoor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  char byte = 'x';
  EXPECT_EQ(write(fds[1], &byte, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(fds[1]);
}

int64_t WaitStartedAt = 0;

void ReportHowSoon() {
  int64_t waited = ClockNowMicros() - WaitStartedAt;
  std::fprintf(stderr, waited < 2000000 ? "woken at once\n" : "slept on\n");
}

// On the real clock (a fresh process): a signal sent while the door sleeps in a long
// wait ends the wait at once.
TEST(StopSignalsRealClock, SignalWakesAnIdleWait) {
  std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto sleepUntilSignalled = [] {
    CatchStopSignals();
    SetExitHandler(ReportHowSoon);
    WaitStartedAt = ClockNowMicros();
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      kill(getpid(), SIGTERM);
    }).detach();
    Delay(10000);
  };
  EXPECT_EXIT(sleepUntilSignalled(), testing::ExitedWithCode(0), "^woken at once\n$");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
