// The key wait and its watchdog.
#include "door/key_input.h"

#include <string>

#include "door/caller_info.h"
#include "door/door_start.h"
#include "door/serial/uart.h"
#include "door/status_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/halt.h"
#include "platform/idle.h"
#include "platform/interrupts.h"
#include "term/door_output.h"

namespace {

constexpr int32_t SecondsPerDay = 86400;
constexpr int32_t InactivityPeriod = 60;  // seconds; a period ends once more have passed
constexpr int InactivityPeriods = 3;
// Lets the caller read why the call ends before the line goes back to the BBS.
constexpr unsigned StopPauseMs = 1000;

int32_t SecondsOfDay(int hour, int minute, int second) {
  return hour * 3600 + minute * 60 + second;
}

int32_t NowSeconds() {
  DosTime now = GetTime();
  return SecondsOfDay(now.Hour, now.Minute, now.Second);
}

int32_t Elapsed(int32_t from, int32_t to) {
  return to >= from ? to - from : to + SecondsPerDay - from;
}

[[noreturn]] void StopCall(const std::string& message, bool pause) {
  DoorGotoXY(1, 23);
  DoorSetColor(14, 0);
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

int16_t MinutesOnline() {
  const CallTime& start = CallerInfo.StartTime;
  DosTime now = GetTime();
  int32_t from = SecondsOfDay(start.Hour, start.Minute, start.Second);
  int32_t to = SecondsOfDay(now.Hour, now.Minute, now.Second);
  return static_cast<int16_t>(Elapsed(from, to) / 60);
}

int16_t MinutesLeft() { return static_cast<int16_t>(CallerInfo.TimeLeft - MinutesOnline()); }

char DoorGetKey() {
  for (;;) {
    int32_t mark = NowSeconds();
    DrawStatusLine(false);
    int periods = 0;
    bool remote = CallerInfo.BaudRate != 0;
    // The carrier is tested when the wait starts; a loss during the wait ends the
    // call through the limits below or at the next wait.
    if (remote && !CarrierPresent()) StopCall("Loss of Carrier Detected!  Returning to BBS!", false);
    for (;;) {
      if (KeyPressed()) {
        char key = LocalKey();
        if (key != 0) return key;
        break;  // a sysop key starts the wait afresh
      }
      if (remote && CharAvailable()) return static_cast<char>(GetChar());
      int32_t now = NowSeconds();
      if (Elapsed(mark, now) > InactivityPeriod) {
        DrawStatusLine(false);
        mark = now;
        if (++periods == InactivityPeriods) StopCall("Keyboard input time has expired!", true);
      }
      if (MinutesLeft() < 1) StopCall("Sorry, your time has expired!", true);
      if (Multitasker != NoMultitasker) ReleaseTimeSlice();
    }
  }
}

void ReleaseTimeSlice() {
  switch (Multitasker) {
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
