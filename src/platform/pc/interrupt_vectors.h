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

inline void DisableInterrupts() { CpuInterrupts.Enabled = false; }
inline void EnableInterrupts() { CpuInterrupts.Enabled = true; }
inline bool InterruptsEnabled() { return CpuInterrupts.Enabled; }
