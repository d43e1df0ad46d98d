// The 16550 register model. Every change of state ends in UpdateInterrupt, which
// derives IIR and the interrupt output from IER, LSR, MSR and the FIFOs by priority;
// a read that changes none of those leaves them as they were derived.
#include "platform/pc/uart16550.h"

namespace {

constexpr int TriggerLevels[4] = {1, 4, 8, 14};
static_assert((UartFifoSize & (UartFifoSize - 1)) == 0, "the FIFO indices wrap by mask");
constexpr int FifoMask = UartFifoSize - 1;

void FifoClear(ByteFifo& f) {
  f.Head = 0;
  f.Count = 0;
}

void FifoPush(ByteFifo& f, uint8_t byte) {
  f.Bytes[(f.Head + f.Count) & FifoMask] = byte;
  ++f.Count;
}

uint8_t FifoPop(ByteFifo& f) {
  uint8_t byte = f.Bytes[f.Head];
  f.Head = (f.Head + 1) & FifoMask;
  --f.Count;
  return byte;
}

// Without the FIFOs the chip is a 16450: one holding register each way.
int Capacity(const Uart16550& u) { return u.FifoEnabled ? UartFifoSize : 1; }

bool ReceivedDataInterrupt(const Uart16550& u) {
  if (u.Rx.Count == 0) return false;
  if (!u.FifoEnabled) return true;
  return u.Rx.Count >= u.TriggerLevel || u.TimeoutPending;
}

uint8_t Identify(const Uart16550& u) {
  if ((u.Ier & IerElsi) && (u.Lsr & LsrErrors)) return IirLineStatus;
  if ((u.Ier & IerErbfi) && ReceivedDataInterrupt(u)) {
    bool timeout = u.FifoEnabled && u.Rx.Count < u.TriggerLevel;
    return timeout ? IirCharTimeout : IirReceivedData;
  }
  if ((u.Ier & IerEtbei) && u.ThrEmptyPending) return IirThrEmpty;
  if ((u.Ier & IerEdssi) && (u.Msr & MsrDeltas)) return IirModemStatus;
  return IirNoInterrupt;
}

void UpdateInterrupt(Uart16550& u) {
  u.Lsr = static_cast<uint8_t>(u.Lsr & ~(LsrDr | LsrThre | LsrTemt));
  if (u.Rx.Count > 0) u.Lsr |= LsrDr;
  if (u.Tx.Count == 0) u.Lsr |= LsrThre | LsrTemt;
  u.ThrToHost = u.Tx.Count == 0 && u.ThrEmptyPending && !(u.Lcr & LcrDlab) &&
                !(u.Mcr & McrLoop) && u.Frontend.Transmit;
  uint8_t id = Identify(u);
  u.Iir = static_cast<uint8_t>(id | (u.FifoEnabled ? IirFifosEnabled : 0));
  // OUT2 gates INTR onto the bus on every PC serial card; in loopback the chip holds
  // the OUT pins inactive, so the card's line stays low.
  bool raised = id != IirNoInterrupt && (u.Mcr & McrOut2) && !(u.Mcr & McrLoop);
  if (raised == u.IrqRaised) return;
  u.IrqRaised = raised;
  if (u.Frontend.SetIrq) u.Frontend.SetIrq(u.Frontend.Context, raised);
}

ModemInputs LoopedBack(uint8_t mcr) {
  return {(mcr & McrRts) != 0, (mcr & McrDtr) != 0, (mcr & McrOut1) != 0,
          (mcr & McrOut2) != 0};
}

uint8_t StatusBits(ModemInputs in) {
  return static_cast<uint8_t>((in.Cts ? MsrCts : 0) | (in.Dsr ? MsrDsr : 0) |
                              (in.Ri ? MsrRi : 0) | (in.Dcd ? MsrDcd : 0));
}

// New line levels, with the delta bits the datasheet gives for each change; RI counts
// only on its trailing edge.
void ChangeModemStatus(Uart16550& u) {
  ModemInputs in = (u.Mcr & McrLoop) ? LoopedBack(u.Mcr) : u.Outside;
  uint8_t now = StatusBits(in);
  uint8_t was = u.Msr & 0xF0;
  uint8_t changed = now ^ was;
  uint8_t deltas = u.Msr & MsrDeltas;
  if (changed & MsrCts) deltas |= MsrDcts;
  if (changed & MsrDsr) deltas |= MsrDdsr;
  if ((changed & MsrRi) && !(now & MsrRi)) deltas |= MsrTeri;
  if (changed & MsrDcd) deltas |= MsrDdcd;
  u.Msr = static_cast<uint8_t>(now | deltas);
}

void Receive(Uart16550& u, uint8_t byte) {
  u.TimeoutPending = false;  // a new character restarts the time-out
  if (u.Rx.Count < Capacity(u)) {
    FifoPush(u.Rx, byte);
    return;
  }
  u.Lsr |= LsrOe;
  // A 16450 overwrites its holding register; a 16550 keeps the FIFO and loses the
  // character in the shift register.
  if (!u.FifoEnabled) u.Rx.Bytes[u.Rx.Head] = byte;
}

void Drain(Uart16550& u) {
  while (u.Tx.Count > 0) {
    uint8_t byte = u.Tx.Bytes[u.Tx.Head];
    if (!u.Frontend.Transmit || !u.Frontend.Transmit(u.Frontend.Context, byte)) return;
    FifoPop(u.Tx);
    if (u.Tx.Count == 0) u.ThrEmptyPending = true;
  }
}

void WriteThr(Uart16550& u, uint8_t byte) {
  u.ThrEmptyPending = false;
  if (u.Mcr & McrLoop) {
    Receive(u, byte);
    u.ThrEmptyPending = true;
    return;
  }
  if (u.Tx.Count < Capacity(u)) FifoPush(u.Tx, byte);
  Drain(u);
}

uint8_t ReadRbr(Uart16550& u) {
  if (u.Rx.Count == 0) return u.LastRead;
  u.LastRead = FifoPop(u.Rx);
  u.TimeoutPending = false;
  return u.LastRead;
}

void WriteFcr(Uart16550& u, uint8_t value) {
  bool enable = value & FcrEnable;
  if (enable != u.FifoEnabled) {  // switching modes empties both FIFOs
    FifoClear(u.Rx);
    FifoClear(u.Tx);
    u.TimeoutPending = false;
    u.FifoEnabled = enable;
  }
  if (!enable) return;  // the other bits are only taken with bit 0 set
  if (value & FcrClearRx) {
    FifoClear(u.Rx);
    u.TimeoutPending = false;
  }
  if (value & FcrClearTx) FifoClear(u.Tx);
  u.TriggerLevel = TriggerLevels[value >> 6];
}

void WriteIer(Uart16550& u, uint8_t value) {
  // Enabling the THRE interrupt while the register is empty interrupts at once.
  if ((value & IerEtbei) && !(u.Ier & IerEtbei) && u.Tx.Count == 0) u.ThrEmptyPending = true;
  u.Ier = value & 0x0F;
}

void WriteMcr(Uart16550& u, uint8_t value) {
  u.Mcr = value & 0x1F;
  ChangeModemStatus(u);
  if (!(u.Mcr & McrLoop)) Drain(u);
}

// Reading IIR acknowledges the THRE interrupt it reports.
bool IirAcknowledges(uint8_t iir) { return (iir & 0x0F) == IirThrEmpty; }

}  // namespace

void UartReset(Uart16550& u) {
  UartFrontend frontend = u.Frontend;
  ModemInputs outside = u.Outside;
  bool raised = u.IrqRaised;
  u = Uart16550{};
  u.Frontend = frontend;
  u.Outside = outside;
  u.IrqRaised = raised;
  u.Divisor = 0x000C;  // left undefined by the datasheet; 9600 as most BIOSes leave it
  u.Msr = StatusBits(outside);
  UpdateInterrupt(u);
}

uint8_t UartReadRegister(Uart16550& u, uint8_t reg) {
  bool dlab = u.Lcr & LcrDlab;
  uint8_t value = 0xFF;
  bool changes = false;  // only a read that takes something away has side effects
  switch (reg & 7) {
    case UartRbrThr:
      if (dlab) {
        value = static_cast<uint8_t>(u.Divisor);
      } else {
        changes = u.Rx.Count > 0;
        value = ReadRbr(u);
      }
      break;
    case UartIer: value = dlab ? static_cast<uint8_t>(u.Divisor >> 8) : u.Ier; break;
    case UartIirFcr:
      value = u.Iir;
      changes = IirAcknowledges(value);
      if (changes) u.ThrEmptyPending = false;
      break;
    case UartLcr: value = u.Lcr; break;
    case UartMcr: value = u.Mcr; break;
    case UartLsr:
      value = u.Lsr;
      changes = value & LsrErrors;
      u.Lsr &= static_cast<uint8_t>(~LsrErrors);
      break;
    case UartMsr:
      value = u.Msr;
      changes = value & MsrDeltas;
      u.Msr &= static_cast<uint8_t>(~MsrDeltas);
      break;
    case UartScr: value = u.Scr; break;
  }
  if (changes) UpdateInterrupt(u);
  return value;
}

void UartWriteRegister(Uart16550& u, uint8_t reg, uint8_t value) {
  // MCR written with the levels it has, and nothing held in the transmitter to retry:
  // nothing changes (a driver raising OUT2, RTS and DTR before every burst does that).
  if ((reg & 7) == UartMcr && (value & 0x1F) == u.Mcr && u.Tx.Count == 0) return;
  bool dlab = u.Lcr & LcrDlab;
  switch (reg & 7) {
    case UartRbrThr:
      if (dlab) u.Divisor = static_cast<uint16_t>((u.Divisor & 0xFF00) | value);
      else WriteThr(u, value);
      break;
    case UartIer:
      if (dlab) u.Divisor = static_cast<uint16_t>((u.Divisor & 0x00FF) | value << 8);
      else WriteIer(u, value);
      break;
    case UartIirFcr: WriteFcr(u, value); break;
    case UartLcr: u.Lcr = value; break;
    case UartMcr: WriteMcr(u, value); break;
    case UartScr: u.Scr = value; break;
    default: break;  // LSR and MSR writes are factory test modes: ignored
  }
  UpdateInterrupt(u);
}

void UartHoldByte(Uart16550& u, uint8_t byte) {
  u.ThrEmptyPending = false;
  FifoPush(u.Tx, byte);
  UpdateInterrupt(u);
}

int UartReceiveRoom(const Uart16550& u) {
  if (u.Mcr & McrLoop) return 0;  // the receiver listens to the transmitter only
  return Capacity(u) - u.Rx.Count;
}

void UartReceive(Uart16550& u, uint8_t byte) {
  Receive(u, byte);
  UpdateInterrupt(u);
}

void UartCharacterTimeout(Uart16550& u) {
  if (!u.FifoEnabled || u.Rx.Count == 0 || u.TimeoutPending) return;
  u.TimeoutPending = true;
  UpdateInterrupt(u);
}

void UartTransmitterReady(Uart16550& u) {
  if (u.Mcr & McrLoop) return;
  Drain(u);
  UpdateInterrupt(u);
}

bool UartTransmitterEmpty(const Uart16550& u) { return u.Tx.Count == 0; }

void UartSetModemInputs(Uart16550& u, ModemInputs inputs) {
  u.Outside = inputs;
  ChangeModemStatus(u);
  UpdateInterrupt(u);
}

bool UartLoopback(const Uart16550& u) { return u.Mcr & McrLoop; }
