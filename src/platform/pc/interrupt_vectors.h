#pragma once
#include <cstdint>

// The interrupt vector table and the processor's interrupt flag. Hardware interrupts are
// delivered at interrupt points, never in the middle of the door's own code.
using InterruptHandler = void (*)();

InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);

// The processor's flag, and whether a hardware interrupt handler runs now. Every port
// access looks at both, so they are read in line.
struct InterruptFlags {
  bool Enabled = true;
  bool InHandler = false;
};
extern InterruptFlags CpuInterrupts;

// Before anything looks at a port's output batch or changes a UART from the host's
// side, and once interrupts are enabled again (the send lane answers only the accesses
// of a run with them held off): the send lane's bytes are counted into the batch, and
// the lane is closed.
void CloseSendLane();

inline void DisableInterrupts() { CpuInterrupts.Enabled = false; }
inline void EnableInterrupts() {
  CpuInterrupts.Enabled = true;
  CloseSendLane();
}
inline bool InterruptsEnabled() { return CpuInterrupts.Enabled; }
