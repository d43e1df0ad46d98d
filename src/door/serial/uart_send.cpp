// Sending by polling, one character at a time, under CTS and XON/XOFF flow control.
#include <algorithm>

#include "door/serial/tick_budget.h"
#include "door/serial/uart.h"
#include "door/serial/uart_registers.h"
#include "platform/pc/pc_ports.h"
#include "platform/signals.h"

using namespace uart;

namespace {

// About 119 seconds at 18.2 ticks a second, for each character.
constexpr int SendBudgetTicks = 2160;
// The most one burst sends: how long the caller's XOFF and keys wait at most.
constexpr size_t BurstBytes = 1024;

bool StatusBitSet(uint16_t reg, uint8_t bit) { return (PortIn(SerialPort.Base + reg) & bit) != 0; }

// Nobody is left to wait for once the carrier has gone (or a hang-up signal said so), and
// once the program is ending its last bytes go only if the line takes them at once.
bool KeepWaiting() {
  return StatusBitSet(Msr, MsrDcd) && !HangupReceived() && !SerialPort.Closing;
}

// False when the budget ran out (or waiting ended) before the bit came up.
bool WaitForStatusBit(uint16_t reg, uint8_t bit, TickBudget& budget) {
  while (!StatusBitSet(reg, bit))
    if (!KeepWaiting() || TickBudgetUsedUp(budget)) return false;
  return true;
}

bool HeldByXoff() {
  return SerialPort.XonXoffFlowControl && SerialPort.XoffReceived && KeepWaiting();
}

// No time limit: the caller ends it with XON or any other byte, or by hanging up.
void WaitWhileXoff() {
  while (HeldByXoff())
    if (SerialPort.HoldWatch) SerialPort.HoldWatch();
}

bool TransmitterEmpty() { return StatusBitSet(Lsr, LsrThrEmpty); }

bool ReadyToSend() {
  return (!SerialPort.CtsFlowControl || StatusBitSet(Msr, MsrCts)) && !HeldByXoff() &&
         TransmitterEmpty();
}

// With interrupts enabled, so that XON can arrive. False when the character is dropped.
bool WaitUntilReady(TickBudget& budget) {
  if (SerialPort.CtsFlowControl && !WaitForStatusBit(Msr, MsrCts, budget)) return false;
  WaitWhileXoff();
  return WaitForStatusBit(Lsr, LsrThrEmpty, budget);
}

// Sends the first byte as every character is sent, and after it the ones the
// transmitter takes at once; returns how many bytes it used up. With interrupts held off
// no port access is an interrupt point, so CTS and XOFF stay as they were found, and
// the clock and the lines are looked at once a burst, not once a byte.
size_t SendBurst(const char* bytes, size_t size) {
  TickBudget budget = StartTickBudget(SendBudgetTicks);
  uint16_t mcr = SerialPort.Base + Mcr;
  DisableInterrupts();
  PortOut(mcr, PortIn(mcr) | McrOut2 | McrRts | McrDtr);
  if (!ReadyToSend()) {
    EnableInterrupts();
    if (!WaitUntilReady(budget)) return 1;
    DisableInterrupts();
  }
  uint16_t thr = SerialPort.Base + Thr, lsr = SerialPort.Base + Lsr;
  size_t end = std::min(size, BurstBytes);
  size_t sent = 0;
  do PortOut(thr, static_cast<uint8_t>(bytes[sent++]));
  while (sent < end && (PortIn(lsr) & LsrThrEmpty));
  EnableInterrupts();
  return sent;
}

}  // namespace

void SendChar(uint8_t byte) {
  if (!SerialPort.Open) return;
  char c = static_cast<char>(byte);
  SendBurst(&c, 1);
}

void SendString(const std::string& text) {
  if (!SerialPort.Open) return;
  for (size_t at = 0; at < text.size();) at += SendBurst(text.data() + at, text.size() - at);
}
