#pragma once
#include <cstdint>

// The interrupt vector table and the processor's interrupt flag. Hardware interrupts are
// delivered at interrupt points, never in the middle of the door's own code.
using InterruptHandler = void (*)();

InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();
