// The PC's I/O port map: the interrupt controllers at 20h/21h and A0h/A1h, the UARTs at
// 3F8h, 2F8h, 3E8h and 2E8h. Every access with the interrupt flag set is an interrupt
// point.
#include "platform/pc/pc_ports.h"

#include "platform/idle.h"
#include "platform/pc/com_wiring.h"
#include "platform/pc/interrupt_vectors.h"
#include "platform/pc/pc_machine.h"
#include "platform/pc/serial_internal.h"

namespace {

struct PortMapState {
  const PortBus* Bus = nullptr;
  int StillReads = 0;  // port reads since the machine last changed state
  ComPort* LaneOwner = nullptr;  // whose batch the open send lane fills
};
PortMapState State;

// The serial port decoding each group of eight ports below 400h, null for none.
constexpr int ComGroups = 0x400 / 8;
struct ComDecoder {
  ComPort* Com[ComGroups];
};
constexpr ComDecoder MakeComDecoder() {
  ComDecoder d{};
  for (int i = 0; i < ComCount; ++i) d.Com[StandardCom[i].Base / 8] = &ComPorts.Ports[i];
  return d;
}
constexpr ComDecoder Decoder = MakeComDecoder();

ComPort* DecodeCom(uint16_t port) { return port < 0x400 ? Decoder.Com[port / 8] : nullptr; }

bool IsPicPort(uint16_t port) { return (port & ~0x81) == 0x20; }  // 20h, 21h, A0h, A1h

[[gnu::noinline]] uint8_t ReadOtherPort(uint16_t port) {
  if (IsPicPort(port)) return PicRead(MachinePics(), port);
  return 0xFF;  // nobody decodes it: the bus floats high
}

[[gnu::noinline]] void WriteOtherPort(uint16_t port, uint8_t value) {
  if (IsPicPort(port)) PicWrite(MachinePics(), port, value);
}

uint8_t ReadPort(uint16_t port) {
  if (ComPort* c = DecodeCom(port)) return ComRead(*c, static_cast<uint8_t>(port & 7));
  return ReadOtherPort(port);
}

void WritePort(uint16_t port, uint8_t value) {
  if (ComPort* c = DecodeCom(port)) return ComWrite(*c, static_cast<uint8_t>(port & 7), value);
  WriteOtherPort(port, value);
}

// An access with interrupts enabled (an interrupt point), from a handler, to the tests'
// bus, or the first of all.
[[gnu::noinline]] uint8_t PortInAtPoint(uint16_t port) {
  if (State.Bus) return State.Bus->In(port);
  StartSerialService();
  if (InterruptsEnabled()) InterruptPoint();
  if (!InInterruptHandler() && ++State.StillReads > StillReadsBeforeWait) {
    // Counted afresh from the wait on: a stop acted on in it runs the exit handler from
    // here, whose first reads are no poll.
    ForgetPolling();
    Idle();
    InterruptPoint();  // what ended the wait takes effect here
  }
  return ReadPort(port);
}

[[gnu::noinline]] void PortOutAtPoint(uint16_t port, uint8_t value) {
  if (State.Bus) return State.Bus->Out(port, value);
  StartSerialService();
  WritePort(port, value);
  NoteMachineProgress();
  if (InterruptsEnabled()) InterruptPoint();
}

// No interrupt point, nothing to start, no handler running: the accesses of a run with
// interrupts held off.
bool QuietAccess() {
  return !InterruptsEnabled() && !InInterruptHandler() && !State.Bus && SerialServiceStarted;
}

// After a quiet THR byte: the port's next THR bytes, and the LSR read after each, take
// the lane when they would change nothing but the output batch.
void OpenSendLane(ComPort& c) {
  const Uart16550& u = c.Uart;
  OutputGather& g = c.Gather;
  if (!u.ThrToHost || (u.Lsr & LsrErrors) || g.Count == g.Room) return;
  uint16_t base = StandardCom[c.Index].Base;
  SteadySend.Thr = base + UartRbrThr;
  SteadySend.Lsr = base + UartLsr;
  SteadySend.LsrValue = u.Lsr;
  SteadySend.Next = g.Bytes + g.Count;
  SteadySend.End = g.Bytes + g.Room;
  State.LaneOwner = &c;
}

}  // namespace

SendLane SteadySend;

void CloseSendLane() {
  ComPort* c = State.LaneOwner;
  if (!c) return;
  c->Gather.Count = static_cast<int>(SteadySend.Next - c->Gather.Bytes);
  // Counted as the map counts: the lane opened on a byte, and at most the one read
  // after the last byte followed it.
  State.StillReads = SteadySend.Lsr == LaneClosed ? 1 : 0;
  SteadySend = SendLane{};
  State.LaneOwner = nullptr;
}

uint8_t PortInByTheMap(uint16_t port) {
  CloseSendLane();
  if (!QuietAccess() || State.StillReads >= StillReadsBeforeWait) return PortInAtPoint(port);
  ++State.StillReads;
  ComPort* c = DecodeCom(port);
  if (!c) return ReadOtherPort(port);
  return ComRead(*c, static_cast<uint8_t>(port & 7));
}

void PortOutByTheMap(uint16_t port, uint8_t value) {
  CloseSendLane();
  if (!QuietAccess()) return PortOutAtPoint(port, value);
  NoteMachineProgress();
  ComPort* c = DecodeCom(port);
  if (!c) return WriteOtherPort(port, value);
  uint8_t reg = static_cast<uint8_t>(port & 7);
  ComWrite(*c, reg, value);
  if (reg == UartRbrThr) OpenSendLane(*c);
}

void UsePortBus(const PortBus* bus) {
  CloseSendLane();
  State.Bus = bus;
}

void NoteMachineProgress() { State.StillReads = 0; }

void ForgetPolling() { State.StillReads = 0; }
