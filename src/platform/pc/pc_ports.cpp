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
  uint64_t Progress = 0;
  uint64_t SeenProgress = 0;
  int StillReads = 0;
};
PortMapState State;

int ComIndex(uint16_t port) {
  for (int i = 0; i < ComCount; ++i)
    if ((port & ~7) == StandardCom[i].Base) return i;
  return -1;
}

bool IsPicPort(uint16_t port) { return (port & ~0x81) == 0x20; }  // 20h, 21h, A0h, A1h

uint8_t ReadPort(uint16_t port) {
  if (IsPicPort(port)) return PicRead(MachinePics(), port);
  int com = ComIndex(port);
  if (com >= 0) return ComRead(com, static_cast<uint8_t>(port & 7));
  return 0xFF;  // nobody decodes it: the bus floats high
}

void WritePort(uint16_t port, uint8_t value) {
  if (IsPicPort(port)) {
    PicWrite(MachinePics(), port, value);
    return;
  }
  int com = ComIndex(port);
  if (com >= 0) ComWrite(com, static_cast<uint8_t>(port & 7), value);
}

bool PollingStandsStill() {
  if (State.Progress != State.SeenProgress) {
    State.SeenProgress = State.Progress;
    State.StillReads = 0;
  }
  return ++State.StillReads > StillReadsBeforeWait;
}

}  // namespace

uint8_t PortIn(uint16_t port) {
  if (State.Bus) return State.Bus->In(port);
  StartSerialService();
  if (InterruptsEnabled()) InterruptPoint();
  if (!InInterruptHandler() && PollingStandsStill()) {
    // Counted afresh from the wait on: a stop acted on in it runs the exit handler from
    // here, whose first reads are no poll.
    ForgetPolling();
    Idle();
    InterruptPoint();  // what ended the wait takes effect here
  }
  return ReadPort(port);
}

void PortOut(uint16_t port, uint8_t value) {
  if (State.Bus) {
    State.Bus->Out(port, value);
    return;
  }
  StartSerialService();
  WritePort(port, value);
  NoteMachineProgress();
  if (InterruptsEnabled()) InterruptPoint();
}

void UsePortBus(const PortBus* bus) { State.Bus = bus; }

void NoteMachineProgress() { ++State.Progress; }

uint64_t MachineProgress() { return State.Progress; }

void ForgetPolling() { State.StillReads = 0; }

void ResetPortPolling() {
  State.StillReads = 0;
  State.SeenProgress = State.Progress;
}
