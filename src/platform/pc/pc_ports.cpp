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

// Reads of the ports with nothing at all changing in between: past this many the
// reader is a polling loop waiting for the line, the caller or the clock, and waits
// in the idle call instead of spinning. The driver's own sending reads at most three
// times between two writes.
constexpr int StillReadsBeforeWait = 8;

struct PortMapState {
  const PortBus* Bus = nullptr;
  int StillReads = 0;  // since the machine last changed state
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

// Every access but a read with the interrupt flag clear, or the first access of all.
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

// No interrupt point, nothing to start: the accesses of a run with interrupts held off.
bool QuietAccess() { return !InterruptsEnabled() && !State.Bus && SerialServiceStarted; }

}  // namespace

uint8_t PortIn(uint16_t port) {
  if (!QuietAccess() || InInterruptHandler() || State.StillReads >= StillReadsBeforeWait)
    return PortInAtPoint(port);
  ++State.StillReads;
  return ReadPort(port);
}

void PortOut(uint16_t port, uint8_t value) {
  if (!QuietAccess()) return PortOutAtPoint(port, value);
  // Nothing reads the ports in the middle of the write: noted first, the write is the
  // last thing done.
  NoteMachineProgress();
  WritePort(port, value);
}

void UsePortBus(const PortBus* bus) { State.Bus = bus; }

void NoteMachineProgress() { State.StillReads = 0; }

void ForgetPolling() { State.StillReads = 0; }
