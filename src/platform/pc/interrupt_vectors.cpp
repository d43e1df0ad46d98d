// The vector table, the interrupt flag, and delivery of hardware interrupts at the
// interrupt points.
#include "platform/pc/interrupt_vectors.h"

#include "platform/pc/pc_machine.h"

namespace {

struct InterruptState {
  InterruptHandler Vectors[256] = {};
  PicPair Pics;
  bool PicsReady = false;
};
InterruptState State;

// What the BIOS's handler for an unexpected interrupt does: mask the line off and end
// the interrupt, so a stray request cannot hold lower ones up.
void UnexpectedInterrupt(int vector) {
  PicPair& p = MachinePics();
  bool onSlave = (vector & 0xF8) == p.Slave.VectorBase && (p.Master.Isr & (1u << PicCascadeLine));
  uint8_t line = static_cast<uint8_t>(vector & 7);
  Pic8259& pic = onSlave ? p.Slave : p.Master;
  pic.Imr |= static_cast<uint8_t>(1u << line);
  PicWrite(p, onSlave ? 0xA0 : 0x20, static_cast<uint8_t>(0x60 | line));
  if (onSlave) PicWrite(p, 0x20, 0x60 | PicCascadeLine);
}

void RunHandler(int vector) {
  InterruptHandler handler = State.Vectors[vector];
  if (!handler) {
    UnexpectedInterrupt(vector);
    return;
  }
  // Entering the handler clears the flag; its IRET sets it again.
  CpuInterrupts = {false, true};
  handler();
  CpuInterrupts = {true, false};
}

}  // namespace

InterruptFlags CpuInterrupts;

InterruptHandler GetIntVec(uint8_t vector) { return State.Vectors[vector]; }

void SetIntVec(uint8_t vector, InterruptHandler handler) { State.Vectors[vector] = handler; }

PicPair& MachinePics() {
  if (!State.PicsReady) {
    PicPairReset(State.Pics);
    State.PicsReady = true;
  }
  return State.Pics;
}

void SetIrqLine(int irq, bool raised) { PicSetIrq(MachinePics(), irq, raised); }

void DeliverInterrupts() {
  if (CpuInterrupts.InHandler) return;
  PicPair& pics = MachinePics();
  // A request the handler leaves standing is served again, a few times a point at most,
  // so a handler that never clears its device cannot hold the door in one point.
  for (int n = 0; n < 4 && CpuInterrupts.Enabled && PicInterruptPending(pics); ++n) {
    int vector = PicAcknowledge(pics);
    if (vector >= 0) RunHandler(vector);
  }
}

void ResetInterrupts() {
  CloseSendLane();
  State = InterruptState{};
  CpuInterrupts = InterruptFlags{};
  MachinePics();
}
