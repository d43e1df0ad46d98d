#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/line/line.h"
#include "platform/pc/com_wiring.h"
#include "platform/pc/pc_machine.h"
#include "platform/pc/uart16550.h"

// A steady send's bytes gather here and join the line's output in one append before
// anything looks at that output, so that such a byte costs one store.
constexpr int GatherSize = 1024;
struct OutputGather {
  char Bytes[GatherSize];
  int Count = 0;
  int Room = 0;  // none while nothing is being gathered: the next byte goes by the rules
};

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
  bool AfterWait = false;      // an idle wait has come since then
  int WatchedIn = -1;        // descriptors the idle call watches for us
  int WatchedOut = -1;
  OutputGather Gather;
};

// Output collected beyond this is written at once; when the host cannot take it, THR
// stays full and the driver waits.
constexpr size_t LineOutLimit = 32768;

// The output waiting for the host has reached the limit. Nothing more is read from the
// caller meanwhile either: reading may bring telnet commands that want answers, and a
// caller who sends and never reads must not fill the door's memory with them.
inline bool OutputFull(const ComPort& c) { return c.Line.Out.size() >= LineOutLimit; }

// The gathered bytes join the line's output; the next byte goes by the rules again.
inline void TakeGathered(ComPort& c) {
  CloseSendLane();
  if (c.Gather.Count > 0) c.Line.Out.append(c.Gather.Bytes, static_cast<size_t>(c.Gather.Count));
  c.Gather.Count = 0;
  c.Gather.Room = 0;
}

// How many bytes a plain line gathers beyond its output, up to the output's limit; none
// for a line with an encoding of its own.
inline int GatherRoom(const ComPort& c) {
  if (c.Line.Ops->Queue) return 0;
  size_t left = LineOutLimit - std::min(c.Line.Out.size(), LineOutLimit);
  return static_cast<int>(std::min<size_t>(GatherSize, left));
}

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

// The UARTs behind the port map. The first access to a port opens its line (a port is
// only ever tried once the ports are powered on); every later one is answered in line.
uint8_t ComReadFirst(ComPort& c, uint8_t reg);
void ComWriteFirst(ComPort& c, uint8_t reg, uint8_t value);

inline uint8_t ComRead(ComPort& c, uint8_t reg) {
  if (!c.Tried) return ComReadFirst(c, reg);
  Uart16550& u = c.Uart;
  if (reg != UartRbrThr || (u.Lcr & LcrDlab) || u.Rx.Count == 0) return UartRead(u, reg);
  uint8_t value = UartReadRegister(u, reg);
  NoteMachineProgress();  // a received byte was taken
  return value;
}

inline void ComWrite(ComPort& c, uint8_t reg, uint8_t value) {
  if (!c.Tried) return ComWriteFirst(c, reg, value);
  UartWrite(c.Uart, reg, value);
}

// The host line is taken on for a port whose line just opened.
void LineAttached(ComPort& c);
void DetachLine(ComPort& c);

// Writes what the host takes now and lets the UART send on.
void SendPending(ComPort& c);
void FlushPort(ComPort& c);
void UpdateWatches(ComPort& c);
