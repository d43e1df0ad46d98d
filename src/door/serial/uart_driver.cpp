// Taking a COM port over and giving it back, and the line settings.
#include "door/caller_info.h"
#include "door/serial/uart.h"
#include "door/serial/uart_registers.h"
#include "platform/pc/pc_ports.h"

using namespace uart;

PortState SerialPort;

void ResetSerialPort() { SerialPort = PortState{}; }

namespace {

struct ComPortEntry {
  uint16_t Base;
  int StandardLine;
};

constexpr ComPortEntry ComPorts[4] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};

uint8_t ReadRegister(uint16_t reg) { return PortIn(SerialPort.Base + reg); }

void WriteRegister(uint16_t reg, uint8_t value) { PortOut(SerialPort.Base + reg, value); }

// Fills in base, vector, mask bit and controller for the port and the line the command
// line named (0: the port's standard line, which is always on the master).
void ChoosePort(int16_t port, int16_t irqNumber) {
  const ComPortEntry& entry = ComPorts[port - 1];
  bool nonStandard = irqNumber >= 1 && irqNumber <= 15;
  int line = nonStandard ? irqNumber : entry.StandardLine;
  SerialPort.Base = entry.Base;
  SerialPort.Slave = line >= 8;
  SerialPort.Controller = SerialPort.Slave ? SlavePic : MasterPic;
  SerialPort.Vector = static_cast<uint8_t>(line <= 7 ? line + 0x08 : line + 0x68);
  SerialPort.MaskBit = static_cast<uint16_t>(1u << (line % 8));
}

uint8_t FifoControlValue(int triggerLevel) {
  switch (triggerLevel) {
    case 1: return 0x01;
    case 4: return 0x41;
    case 8: return 0x81;
    case 14: return 0xC1;
    default: return 0x00;
  }
}

void WriteFifoControl(int triggerLevel) { WriteRegister(Fcr, FifoControlValue(triggerLevel)); }

void UnmaskLine() {
  uint16_t imr = SerialPort.Controller + 1;
  PortOut(imr, static_cast<uint8_t>(PortIn(imr) & ~SerialPort.MaskBit));
}

void MaskLine() {
  uint16_t imr = SerialPort.Controller + 1;
  PortOut(imr, static_cast<uint8_t>(PortIn(imr) | SerialPort.MaskBit));
}

}  // namespace

void OpenPort(int16_t port) {
  if (SerialPort.Open || port < 1 || port > 4) return;
  ChoosePort(port, CallerInfo.IrqNumber);
  // Whatever the UART held from before would otherwise hold its interrupt up.
  ReadRegister(Rbr);
  ReadRegister(Iir);

  DisableInterrupts();
  SerialPort.SavedVector = GetIntVec(SerialPort.Vector);
  SetIntVec(SerialPort.Vector, ReceiveInterrupt);
  SerialPort.Ring.Head = 0;
  SerialPort.Ring.Tail = 0;
  SerialPort.XoffReceived = false;
  WriteRegister(Mcr, ReadRegister(Mcr) | McrOut2 | McrDtr | McrRts);
  WriteRegister(Ier, IerReceivedData);
  UnmaskLine();
  EnableInterrupts();

  // The FIFOs are switched on without a reset, so nothing already received is lost.
  WriteFifoControl(14);
  SerialPort.Open = true;
}

void ClosePort() {
  if (!SerialPort.Open) return;
  SerialPort.Open = false;
  WriteFifoControl(0);

  DisableInterrupts();
  MaskLine();
  WriteRegister(Ier, 0x00);
  WriteRegister(Mcr, ReadRegister(Mcr) & ~McrOut2);
  SetIntVec(SerialPort.Vector, SerialPort.SavedVector);
  EnableInterrupts();

  // DTR stays up: the modem keeps the connection for the BBS.
  WriteRegister(Mcr, ReadRegister(Mcr) & ~McrRts);
}

void SetLineParams(int32_t speed, int dataBits, int parity, int stopBits) {
  if (!SerialPort.Open) return;
  SetBaud(speed);
  SetLineFormat(dataBits, parity, stopBits);
}

void SetBaud(int32_t speed) {
  if (!SerialPort.Open || speed <= 0) return;
  // Above 115200 the divisor would be 0, which the UART does not divide by.
  int32_t quotient = 115200 / speed;
  if (quotient == 0) return;
  auto divisor = static_cast<uint16_t>(quotient);

  DisableInterrupts();
  uint8_t lineControl = ReadRegister(Lcr);
  WriteRegister(Lcr, lineControl | LcrDlab);
  WriteRegister(Dll, static_cast<uint8_t>(divisor & 0xFF));
  WriteRegister(Dlm, static_cast<uint8_t>(divisor >> 8));
  WriteRegister(Lcr, lineControl);
  EnableInterrupts();
}

void SetLineFormat(int dataBits, int parity, int stopBits) {
  if (!SerialPort.Open) return;
  if (dataBits < 5 || dataBits > 8 || parity < 0 || parity > 2 || stopBits < 1 || stopBits > 2)
    return;
  auto value = static_cast<uint8_t>(dataBits - 5);
  if (stopBits != 1) value |= 0x04;
  if (parity == 2) value |= 0x08;
  if (parity == 1) value |= 0x18;

  // A plain write also clears DLAB and break.
  DisableInterrupts();
  WriteRegister(Lcr, value);
  EnableInterrupts();
}

void SetFifo(int triggerLevel) {
  if (SerialPort.Open) WriteFifoControl(triggerLevel);
}

void SetDtr(bool on) {
  if (!SerialPort.Open) return;
  uint8_t control = ReadRegister(Mcr);
  WriteRegister(Mcr, on ? control | McrDtr : control & ~McrDtr);
}

bool CarrierPresent() {
  if (!SerialPort.Open) return true;
  return (ReadRegister(Msr) & MsrDcd) != 0;
}
