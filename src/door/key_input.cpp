// The key wait and its watchdog.
#include "door/key_input.h"

#include <string>

#include "door/caller_charset.h"
#include "door/caller_info.h"
#include "door/door_start.h"
#include "door/serial/uart.h"
#include "door/status_line.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "platform/idle.h"
#include "platform/pc/software_interrupts.h"
#include "term/door_output.h"

namespace {

constexpr int64_t InactivityPeriod = 60;  // seconds; a period ends once more have passed
constexpr int InactivityPeriods = 3;
// Lets the caller read why the call ends before the line goes back to the BBS.
constexpr unsigned StopPauseMs = 1000;

struct WatchdogState {
  bool Stopping = false;  // a stop message is going out
  bool Checking = false;  // the carrier watch is reading the modem status
};
WatchdogState Watchdog;

bool Remote() { return CallerInfo.BaudRate != 0; }

// A second reason to stop (the carrier going during the pause after the time message)
// does not write a second message.
[[noreturn]] void StopCall(const std::string& message, bool pause) {
  if (Watchdog.Stopping) Halt(0);
  Watchdog.Stopping = true;
  DoorGotoXY(1, 23);
  ColorYellow();
  DoorWriteLn("");
  DoorWriteLn(message);
  if (pause) Delay(StopPauseMs);
  Halt(0);
}

void DesqViewPause() {
  for (uint16_t function : {0x101A, 0x1000, 0x1025}) {
    Registers r;
    r.ax = function;
    Intr(0x15, r);
  }
}

void ReleaseVirtualMachine() {
  Registers r;
  r.ax = 0x1680;
  Intr(0x2F, r);
}

}  // namespace

void ResetWatchdog() { Watchdog = WatchdogState{}; }

void StopOnLostCarrier() { StopCall("Loss of Carrier Detected!  Returning to BBS!", false); }

void WatchCarrier() {
  if (!Remote() || Watchdog.Stopping || Watchdog.Checking || SerialPort.Closing) return;
  Watchdog.Checking = true;
  bool lost = !CarrierPresent();
  Watchdog.Checking = false;
  if (lost) StopOnLostCarrier();
}

int16_t MinutesOnline() {
  return static_cast<int16_t>((MonotonicSeconds() - CallerInfo.StartSecond) / 60);
}

int16_t MinutesLeft() { return static_cast<int16_t>(CallerInfo.TimeLeft - MinutesOnline()); }

namespace {

// From here on fewer than one minute is left (MinutesLeft below 1).
int64_t TimeUpSecond() { return CallerInfo.StartSecond + 60 * int64_t{CallerInfo.TimeLeft}; }

}  // namespace

char DoorGetKey() {
  for (;;) {
    int64_t mark = MonotonicSeconds();
    DrawStatusLine(false);
    int periods = 0;
    bool remote = Remote();
    for (;;) {
      // At every turn, not only when the wait starts: a caller who hangs up is gone at
      // once, not after the inactivity limit.
      if (remote && !CarrierPresent()) StopOnLostCarrier();
      if (KeyPressed()) {
        char key = LocalKey();
        if (key != 0) return key;
        break;  // a sysop key starts the wait afresh
      }
      if (int16_t key = remote ? NextCallerKey() : -1; key >= 0) return static_cast<char>(key);
      // The two moments the wait can end by itself, asked for as moments so that the
      // idle call sleeps until the nearer one (or a key, or a line event).
      if (SecondReached(mark + InactivityPeriod + 1)) {
        DrawStatusLine(false);
        mark = MonotonicSeconds();
        if (++periods == InactivityPeriods) StopCall("Keyboard input time has expired!", true);
      }
      if (SecondReached(TimeUpSecond())) StopCall("Sorry, your time has expired!", true);
      if (Startup.Multitasker != NoMultitasker) ReleaseTimeSlice();
    }
  }
}

void ReleaseTimeSlice() {
  switch (Startup.Multitasker) {
    case DesqView:
      DesqViewPause();
      break;
    case WindowsEnhanced:
    case Os2Version20:
      ReleaseVirtualMachine();
      break;
    case Os2Version21:
      HaltForInterrupt(0, 1);
      break;
    case HostMultitasker:
      Idle();
      break;
    default:
      break;
  }
}
