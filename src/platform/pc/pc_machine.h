#pragma once
#include <cstdint>

#include "platform/pc/interrupt_vectors.h"
#include "platform/pc/pic8259.h"

// Inside the emulated PC: the wiring between the port map, the interrupt controllers,
// the UARTs and the interrupt points.

// The two interrupt controllers of the machine.
PicPair& MachinePics();

// A device's interrupt request line 0..15.
void SetIrqLine(int irq, bool raised);

// Runs the installed handler of every request the controllers let through while the
// interrupt flag is set, each at most once per call (the interrupt point).
void DeliverInterrupts();

// True while a hardware interrupt handler runs.
inline bool InInterruptHandler() { return CpuInterrupts.InHandler; }

// Power-on state of the vectors, the flag and the controllers (tests).
void ResetInterrupts();

// Something in the machine changed state: a poll of the ports is not standing still.
void NoteMachineProgress();

// The door is waiting by itself: its polling so far was no busy loop.
void ForgetPolling();

// Registers the serial interrupt-point and wait steps (once). Every port access asks,
// so the answer after the first is one flag.
extern bool SerialServiceStarted;
void RegisterSerialService();
inline void StartSerialService() {
  if (!SerialServiceStarted) RegisterSerialService();
}
