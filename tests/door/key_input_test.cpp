// The key wait and its watchdog on a fake clock. A death test's child reports the time
// of day at which the door ended and what the local screen showed.
#include "door/key_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/caller_info.h"
#include "door/serial/uart.h"
#include "door/status_line.h"
#include "door_test_support.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "platform/idle.h"
#include "platform/pc/pc_ports.h"

namespace {

using namespace std::string_literals;

class KeyWait : public testing::Test {
 protected:
  void SetUp() override {
    ResetDoorState();
    SetExitHandler(ReportEnd);
  }
  void TearDown() override {
    UsePortBus(nullptr);
    ResetDoorState();
  }
};

const std::string InactivityStop = Literal("Keyboard input time has expired!\n");
const std::string TimeStop = Literal("Sorry, your time has expired!\n");

// Presses F6 at the local keyboard once the fake clock reaches this second of the day.
int32_t PressF6At = -1;
void PressF6WhenDue() {
  DosTime t = GetTime();
  if (PressF6At >= 0 && t.Hour * 3600 + t.Minute * 60 + t.Second >= PressF6At) {
    PressF6At = -1;
    PushTestKeys("\0\x40"s);
  }
}

TEST_F(KeyWait, ReturnsALocalKeyUnchanged) {
  StartCallAt(12, 0, 0);
  PushTestKeys("\xE1q");
  EXPECT_EQ(DoorGetKey(), '\xE1');
  EXPECT_EQ(DoorGetKey(), 'q');
}

TEST_F(KeyWait, RefreshesTheStatusLineWhenTheWaitStarts) {
  StartCallAt(12, 0, 0);
  DrawStatusLine(true);
  AdvanceFakeClock(12 * 60 * 1000000LL);
  PushTestKeys("k");
  DoorGetKey();
  EXPECT_EQ(ScreenRowText(24).substr(65, 14), "Time On  :  12");
}

TEST_F(KeyWait, SysopKeyIsActedOnAndNotReturned) {
  StartCallAt(12, 0, 0);
  PushTestKeys("\0\x41\0\x47y"s);
  EXPECT_EQ(DoorGetKey(), 'y');
  EXPECT_EQ(CallerInfo.TimeLeft, 65);
  EXPECT_TRUE(StatusRows.HelpLineShown);
}

TEST_F(KeyWait, ThreeMinutesWithoutAKeyEndTheDoor) {
  StartCallAt(12, 0, 0);
  // Three periods of 61 seconds, then the one-second pause before the end.
  EXPECT_EXIT(DoorGetKey(), testing::ExitedWithCode(0), "^ended at 12:03:04\n.*" + InactivityStop);
}

TEST_F(KeyWait, InactivityIsMeasuredAcrossMidnight) {
  StartCallAt(23, 59, 30);
  EXPECT_EXIT(DoorGetKey(), testing::ExitedWithCode(0), "^ended at 00:02:34\n.*" + InactivityStop);
}

TEST_F(KeyWait, SysopKeyRestartsTheInactivityCount) {
  StartCallAt(12, 0, 0);
  auto waitWithF6After100Seconds = [] {
    PressF6At = 12 * 3600 + 100;
    AddInterruptPointStep(PressF6WhenDue);
    DoorGetKey();
  };
  EXPECT_EXIT(waitWithF6After100Seconds(), testing::ExitedWithCode(0),
              "^ended at 12:04:44\n.*" + InactivityStop);
}

TEST_F(KeyWait, TimeUsedUpEndsTheDoor) {
  StartCallAt(12, 0, 0);
  CallerInfo.TimeLeft = 2;
  EXPECT_EXIT(DoorGetKey(), testing::ExitedWithCode(0), "^ended at 12:02:01\n.*" + TimeStop);
}

// Where the stop message stands and in which colour.
void ReportMessageRow() {
  for (int y = 1; y <= 25; ++y)
    if (ScreenRowText(y).rfind("Sorry", 0) == 0)
      std::fprintf(stderr, "row %d attr %d, next row \"%s\"\n", y, ScreenAttrAt(1, y),
                   ScreenRowText(y + 1).substr(0, 10).c_str());
}

TEST_F(KeyWait, StopMessageIsYellowAfterAnEmptyLineAtTheBottom) {
  StartCallAt(12, 0, 0);
  CallerInfo.TimeLeft = 0;
  GotoXY(5, 3);
  SetExitHandler(ReportMessageRow);
  // Written on row 23 after an empty line; its own line end scrolls it up to row 22.
  EXPECT_EXIT(DoorGetKey(), testing::ExitedWithCode(0),
              "^row 22 attr 14, next row \"          \"\n$");
}

TEST_F(KeyWait, NoTimeLeftStillReturnsAWaitingKeyFirst) {
  StartCallAt(12, 0, 0);
  CallerInfo.TimeLeft = 0;
  PushTestKeys("a");
  EXPECT_EQ(DoorGetKey(), 'a');
  EXPECT_EXIT(DoorGetKey(), testing::ExitedWithCode(0), "^ended at 12:00:01\n.*" + TimeStop);
}

TEST_F(KeyWait, F6BelowTheMinutesOnlineEndsTheDoorAtOnce) {
  StartCallAt(12, 0, 0);
  CallerInfo.TimeLeft = 7;
  AdvanceFakeClock(3 * 60 * 1000000LL);
  PushTestKeys("\0\x40"s);
  EXPECT_EXIT(DoorGetKey(), testing::ExitedWithCode(0), "^ended at 12:03:01\n.*" + TimeStop);
}

// Presses a key at the local keyboard once the call has lasted this many seconds.
int64_t PressKeyAfter = -1;
void PressKeyWhenDue() {
  if (PressKeyAfter >= 0 && MonotonicSeconds() - CallerInfo.StartSecond >= PressKeyAfter) {
    PressKeyAfter = -1;
    PushTestKeys("k");
  }
}

// Summer time ending, or the host's clock set back or forward: the caller's minutes go
// on counting from when the call began.
TEST_F(KeyWait, AClockThatJumpsNeitherEndsTheCallNorCountsAsTimeOnline) {
  for (int64_t jump : {-3600, -60, 7200}) {
    SCOPED_TRACE(jump);
    StartCallAt(12, 0, 30);
    CallerInfo.TimeLeft = 60;
    DrawStatusLine(true);
    StepWallClock(jump * 1000000);
    PressKeyAfter = 90;
    AddInterruptPointStep(PressKeyWhenDue);
    EXPECT_EQ(DoorGetKey(), 'k');
    EXPECT_EQ(MinutesOnline(), 1);
    EXPECT_EQ(ScreenRowText(24).substr(65, 14), "Time On  :   1");
  }
}

// A modem on COM1 whose carrier goes at a moment of the fake clock.
int64_t CarrierGoesAt = 0;
uint8_t ModemPort(uint16_t port) {
  return port == 0x3FE && ClockNowMicros() >= CarrierGoesAt ? 0x7F : 0xFF;
}
void IgnoreWrite(uint16_t, uint8_t) {}
const PortBus Modem = {ModemPort, IgnoreWrite};

void StartRemoteCallAt(int hour, int minute, int second, int64_t carrierSeconds) {
  StartCallAt(hour, minute, second);
  CallerInfo.BaudRate = 2400;
  SerialPort.Open = true;
  SerialPort.Base = 0x3F8;
  CarrierGoesAt = ClockNowMicros() + carrierSeconds * 1000000;
  UsePortBus(&Modem);
}

const std::string CarrierStop = Literal("Loss of Carrier Detected!  Returning to BBS!\n");

TEST_F(KeyWait, ACarrierLostDuringTheWaitEndsTheCallThere) {
  StartRemoteCallAt(12, 0, 0, 100);
  EXPECT_EXIT(DoorGetKey(), testing::ExitedWithCode(0), "^ended at 12:01:40\n.*" + CarrierStop);
}

// The same watch at the door's other waits, but not once the exit handler runs.
TEST_F(KeyWait, TheCarrierWatchEndsALostCallUntilTheCallEnds) {
  StartRemoteCallAt(12, 0, 0, 10);
  EXPECT_EXIT(
      {
        WatchCarrier();
        std::fprintf(stderr, "still on\n");
        AdvanceFakeClock(10 * 1000000);
        WatchCarrier();
      },
      testing::ExitedWithCode(0), "^still on\nended at 12:00:10\n.*" + CarrierStop);
  CarrierGoesAt = 0;
  SerialPort.Closing = true;
  EXPECT_EXIT(
      {
        WatchCarrier();
        std::fprintf(stderr, "left alone\n");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^left alone\n$");
}

TEST(MinutesOnline, CountsWholeMinutesAcrossMidnight) {
  ResetDoorState();
  StartCallAt(23, 58, 30);
  AdvanceFakeClock(119 * 1000000LL);
  EXPECT_EQ(MinutesOnline(), 1);
  AdvanceFakeClock(1 * 1000000LL);
  EXPECT_EQ(MinutesOnline(), 2);
  CallerInfo.TimeLeft = 1;
  EXPECT_EQ(MinutesLeft(), -1);
  ResetDoorState();
}

}  // namespace
