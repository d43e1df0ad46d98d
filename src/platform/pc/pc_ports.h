#pragma once
#include <cstdint>

#include "platform/pc/interrupt_vectors.h"

// The PC's I/O port space: the two 8259 interrupt controllers (20h/21h, A0h/A1h) and the
// four 16550 UARTs (3F8h, 2F8h, 3E8h, 2E8h). Ports nobody decodes read FFh. Reading or
// writing a port is an interrupt point while the interrupt flag is set; with it clear
// nothing could be delivered, so the lines wait for the next point and a run of
// accesses costs no look at the clock or the host. A poll that stands still waits in
// the idle call either way.
inline uint8_t PortIn(uint16_t port);
inline void PortOut(uint16_t port, uint8_t value);

// Reads of the ports with nothing at all changing in between: past this many the
// reader is a polling loop waiting for the line, the caller or the clock, and waits
// in the idle call instead of spinning. The driver's own sending reads at most three
// times between two writes.
constexpr int StillReadsBeforeWait = 8;

// The two accesses a steady send makes for every byte with interrupts held off,
// answered in line. While one UART passes its THR bytes straight to the host and its
// LSR has nothing to report, and the line's output batch has room, the port map opens
// the lane: a THR byte is stored into the batch, and the LSR read after it gives the
// register as it stands; neither changes anything else in the machine. A second read
// with no byte in between goes by the map, which counts it towards the polling wait.
// Every other access, enabling interrupts, and everything that changes the UART from
// the host's side, closes the lane first.
constexpr uint32_t LaneClosed = 0x10000;  // no port's number
constexpr uint32_t LsrFromThr = 5;        // a UART's LSR port, from its THR port
struct SendLane {
  uint32_t Thr = LaneClosed;
  uint32_t Lsr = LaneClosed;  // open for one read after each byte
  uint8_t LsrValue = 0;
  char* Next = nullptr;  // the batch's room; none while closed
  char* End = nullptr;
};
extern SendLane SteadySend;

// Every access the lane does not answer.
uint8_t PortInByTheMap(uint16_t port);
void PortOutByTheMap(uint16_t port, uint8_t value);

inline uint8_t PortIn(uint16_t port) {
  SendLane& lane = SteadySend;
  if (port != lane.Lsr) [[unlikely]]
    return PortInByTheMap(port);
  lane.Lsr = LaneClosed;
  return lane.LsrValue;
}

inline void PortOut(uint16_t port, uint8_t value) {
  SendLane& lane = SteadySend;
  if (port != lane.Thr || lane.Next == lane.End) [[unlikely]]
    return PortOutByTheMap(port, value);
  *lane.Next++ = static_cast<char>(value);
  lane.Lsr = static_cast<uint16_t>(port + LsrFromThr);
}

// Tests: a recording bus in place of the modelled hardware. Accesses then go to the bus
// only: no interrupt point, no waiting.
struct PortBus {
  uint8_t (*In)(uint16_t port);
  void (*Out)(uint16_t port, uint8_t value);
};
void UsePortBus(const PortBus* bus);  // nullptr: the modelled hardware again
