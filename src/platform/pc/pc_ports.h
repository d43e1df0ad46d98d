#pragma once
#include <cstdint>

// The PC's I/O port space: the two 8259 interrupt controllers (20h/21h, A0h/A1h) and the
// four 16550 UARTs (3F8h, 2F8h, 3E8h, 2E8h). Ports nobody decodes read FFh. Reading or
// writing a port is an interrupt point while the interrupt flag is set; with it clear
// nothing could be delivered, so the lines wait for the next point and a run of
// accesses costs no look at the clock or the host. A poll that stands still waits in
// the idle call either way.
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// Tests: a recording bus in place of the modelled hardware. Accesses then go to the bus
// only: no interrupt point, no waiting.
struct PortBus {
  uint8_t (*In)(uint16_t port);
  void (*Out)(uint16_t port, uint8_t value);
};
void UsePortBus(const PortBus* bus);  // nullptr: the modelled hardware again
