// The modem level: command strings, hanging up, reading with a time limit, and asking
// the caller's terminal whether it speaks ANSI.
#include "door/caller_info.h"
#include "door/key_input.h"
#include "door/serial/tick_budget.h"
#include "door/serial/uart.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "term/door_output.h"

namespace {

constexpr int HangUpWaitTicks = 180;  // about 10 seconds
constexpr uint8_t Esc = 0x1B;

void WaitWhileCarrier(int ticks) {
  TickBudget budget = StartTickBudget(ticks);
  while (CarrierPresent() && !TickBudgetUsedUp(budget)) Idle();
}

// With no port open nobody is on the line: no modem to hang up, no terminal to ask.
bool NoLine() { return CallerInfo.BaudRate == 0 || !SerialPort.Open; }

}  // namespace

void SendModemString(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '~') {
      Delay(500);
    } else if (text[i] == '^') {
      if (++i < text.size()) SendChar(static_cast<uint8_t>(text[i] - 0x40));
    } else {
      SendChar(static_cast<uint8_t>(text[i]));
    }
    // Modems drop command characters that come faster than they parse them.
    Delay(50);
  }
}

void HangUp() {
  if (NoLine()) return;
  SetDtr(false);
  WaitWhileCarrier(HangUpWaitTicks);
  SetDtr(true);
  if (!CarrierPresent()) return;
  // A modem that ignores DTR: escape to command mode with guard times around "+++".
  SendModemString("~~~+++~~~ATH0^M");
  WaitWhileCarrier(HangUpWaitTicks);
}

int16_t WaitForChar(int16_t seconds) {
  TickBudget budget = StartTickBudget(18 * seconds);
  for (;;) {
    if (!CarrierPresent()) StopOnLostCarrier();
    if (CharAvailable()) return GetChar();
    if (TickBudgetUsedUp(budget)) return -1;
    Idle();  // until the next tick, or a received byte
  }
}

bool DetectAnsi() {
  if (NoLine()) return true;
  while (CarrierPresent() && CharAvailable()) GetChar();
  // The cursor-position request, then erasing triples that remove its text again from
  // terminals that print it.
  DoorWrite("\x1B[6n\b \b\b \b\b \b\b \b");
  int16_t answer = WaitForChar(CallerInfo.BaudRate < 2400 ? 6 : 3);
  if (answer != Esc) return false;
  while (CarrierPresent() && WaitForChar(1) != -1) {
  }
  return true;
}
