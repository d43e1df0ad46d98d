// Sending by polling, one character at a time, under CTS and XON/XOFF flow control.
#include "door/serial/tick_budget.h"
#include "door/serial/uart.h"
#include "door/serial/uart_registers.h"
#include "platform/pc/pc_ports.h"
#include "platform/signals.h"

using namespace uart;

namespace {

// About 119 seconds at 18.2 ticks a second, for each character.
constexpr int SendBudgetTicks = 2160;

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

// No time limit: the caller ends it with XON or any other byte, or by hanging up.
void WaitWhileXoff() {
  while (SerialPort.XoffReceived && KeepWaiting())
    if (SerialPort.HoldWatch) SerialPort.HoldWatch();
}

}  // namespace

void SendChar(uint8_t byte) {
  if (!SerialPort.Open) return;
  TickBudget budget = StartTickBudget(SendBudgetTicks);
  uint16_t mcr = SerialPort.Base + Mcr;
  PortOut(mcr, PortIn(mcr) | McrOut2 | McrRts | McrDtr);
  if (SerialPort.CtsFlowControl && !WaitForStatusBit(Msr, MsrCts, budget)) return;
  if (SerialPort.XonXoffFlowControl) WaitWhileXoff();
  if (!WaitForStatusBit(Lsr, LsrThrEmpty, budget)) return;
  DisableInterrupts();
  PortOut(SerialPort.Base + Thr, byte);
  EnableInterrupts();
}

void SendString(const std::string& text) {
  if (!SerialPort.Open) return;
  for (char c : text) SendChar(static_cast<uint8_t>(c));
}
