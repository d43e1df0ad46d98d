#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/line/line.h"
#include "platform/pc/com_wiring.h"
#include "platform/pc/pc_machine.h"
#include "platform/pc/uart16550.h"

// One serial port of the emulated PC: its UART, the host line bridged to it, and what
// the host was last told of the UART's settings.
struct ComPort {
  Uart16550 Uart;
  struct Line Line;
  int Index = 0;
  int Irq = 0;
  bool Tried = false;      // the line was opened, or could not be
  bool Attached = false;
  uint16_t Divisor = 0;    // speed and format as the host has them
  uint8_t Format = 0;
  int64_t PendingSince = 0;  // when the oldest unwritten output was sent
  bool Blocked = false;      // the host took only part of the output
  int64_t HostCheckedAt = -1;  // when the line's descriptors were last looked at
  int WatchedIn = -1;        // descriptors the idle call watches for us
  int WatchedOut = -1;
};

// Output collected beyond this is written at once; when the host cannot take it, THR
// stays full and the driver waits.
constexpr size_t LineOutLimit = 32768;

// The output waiting for the host has reached the limit. Nothing more is read from the
// caller meanwhile either: reading may bring telnet commands that want answers, and a
// caller who sends and never reads must not fill the door's memory with them.
inline bool OutputFull(const ComPort& c) { return c.Line.Out.size() >= LineOutLimit; }

// The four ports, powered on when first touched.
struct SerialPorts {
  ComPort Ports[ComCount];
  bool Ready = false;
};
extern SerialPorts ComPorts;
void PowerOnComPorts();

// Every port access asks for its port: the answer is in line.
inline ComPort& Com(int index) {
  if (!ComPorts.Ready) PowerOnComPorts();
  return ComPorts.Ports[index];
}

// The line the port's setting names, the first time the door touches the port.
void OpenConfiguredLine(ComPort& c);

// The UARTs behind the port map: index 0..3 for COM1..COM4.
inline uint8_t ComRead(int index, uint8_t reg) {
  ComPort& c = Com(index);
  if (!c.Tried) OpenConfiguredLine(c);
  bool takesByte = reg == UartRbrThr && !(c.Uart.Lcr & LcrDlab) && c.Uart.Rx.Count > 0;
  uint8_t value = UartRead(c.Uart, reg);
  if (takesByte) NoteMachineProgress();
  return value;
}

inline void ComWrite(int index, uint8_t reg, uint8_t value) {
  ComPort& c = Com(index);
  if (!c.Tried) OpenConfiguredLine(c);
  UartWrite(c.Uart, reg, value);
}

// The host line is taken on for a port whose line just opened.
void LineAttached(ComPort& c);
void DetachLine(ComPort& c);

// Writes what the host takes now and lets the UART send on.
void SendPending(ComPort& c);
void FlushPort(ComPort& c);
void UpdateWatches(ComPort& c);
