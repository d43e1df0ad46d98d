// The four serial ports: UARTs wired to the interrupt lines, each bridged to the host
// line its setting names, opened when the door first touches the port.
#include "platform/pc/serial_ports.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cerrno>

#include "platform/clock_internal.h"
#include "platform/pc/pc_machine.h"
#include "platform/pc/serial_internal.h"
#include "platform/settings.h"

namespace {

// Two cards jumpered to one line: either one raises it.
void DriveIrqLine(int irq) {
  bool raised = false;
  for (const ComPort& c : ComPorts.Ports)
    if (c.Irq == irq && c.Uart.IrqRaised) raised = true;
  SetIrqLine(irq, raised);
}

void SetIrq(void* context, bool) { DriveIrqLine(static_cast<ComPort*>(context)->Irq); }

// The first byte after anything looked at the output, a full batch, a line with an
// encoding of its own, no line.
[[gnu::noinline]] bool TransmitByTheRules(ComPort& c, uint8_t byte) {
  TakeGathered(c);
  if (!c.Attached || c.Line.Gone) return true;  // nobody on the wire
  std::string& out = c.Line.Out;
  if (OutputFull(c)) {
    SendLine(c.Line);
    if (OutputFull(c)) {
      c.Blocked = true;
      return false;
    }
  }
  if (out.empty()) c.PendingSince = MonotonicMicros();
  QueueByte(c.Line, byte);
  c.Gather.Room = GatherRoom(c);  // the next bytes are gathered
  return true;
}

bool Transmit(void* context, uint8_t byte) {
  ComPort& c = *static_cast<ComPort*>(context);
  OutputGather& g = c.Gather;
  if (g.Count == g.Room) return TransmitByTheRules(c, byte);
  g.Bytes[g.Count++] = static_cast<char>(byte);
  return true;
}

bool StdioTaken() {
  for (const ComPort& c : ComPorts.Ports)
    if (c.Attached && c.Line.IsStdio) return true;
  return false;
}

ComPort* Port(int port) { return port >= 1 && port <= ComCount ? &Com(port - 1) : nullptr; }

}  // namespace

SerialPorts ComPorts;

void PowerOnComPorts() {
  CloseSendLane();
  for (int i = 0; i < ComCount; ++i) {
    ComPort& c = ComPorts.Ports[i];
    c = ComPort{};
    c.Index = i;
    c.Irq = StandardCom[i].Irq;
    c.Uart.Frontend = {&c, Transmit, SetIrq};
    UartReset(c.Uart);
  }
  ComPorts.Ready = true;
}

namespace {

void TouchCom(ComPort& c) {
  if (!ComPorts.Ready) PowerOnComPorts();
  if (!c.Tried) OpenConfiguredLine(c);
}

}  // namespace

uint8_t ComReadFirst(ComPort& c, uint8_t reg) {
  TouchCom(c);
  return ComRead(c, reg);
}

void ComWriteFirst(ComPort& c, uint8_t reg, uint8_t value) {
  TouchCom(c);
  ComWrite(c, reg, value);
}

void OpenConfiguredLine(ComPort& c) {
  c.Tried = true;
  const std::string& setting = PlatformConfig().Com[c.Index];
  // One caller on standard input and output: a second port there has no line.
  if (setting == "stdio" && StdioTaken()) return;
  if (!OpenLine(c.Line, setting)) {
    std::string why = c.Line.Failure.empty() ? std::strerror(errno) : c.Line.Failure;
    std::fprintf(stderr, "COM%d: cannot open %s: %s\n", c.Index + 1, setting.c_str(),
                 why.c_str());
    c.Line = Line{};
    return;
  }
  LineAttached(c);
}

void LineAttached(ComPort& c) {
  c.Attached = true;
  c.Divisor = c.Uart.Divisor;
  c.Format = c.Uart.Lcr & static_cast<uint8_t>(~LcrDlab);
  c.Line.DtrUp = c.Uart.Mcr & McrDtr;
  c.Line.RtsUp = c.Uart.Mcr & McrRts;
  StartSerialService();
  UpdateWatches(c);
}

void DetachLine(ComPort& c) {
  if (!c.Attached) return;
  c.Attached = false;
  UpdateWatches(c);
  CloseLine(c.Line);
  c.Line = Line{};
  CloseSendLane();
  c.Gather = OutputGather{};
  c.Blocked = false;
}

void FlushLines() {
  for (int i = 0; i < ComCount; ++i) FlushPort(Com(i));
}

void CloseLines() {
  FlushLines();
  for (int i = 0; i < ComCount; ++i) DetachLine(Com(i));
}

int ComLineFd(int port) {
  ComPort* c = Port(port);
  if (!c || !c->Attached || c->Line.Gone) return -1;
  return c->Line.ChildFd;
}

bool ComLineSpeaksTelnet(int port) {
  ComPort* c = Port(port);
  return c && c->Attached && c->Line.SpeaksTelnet;
}

void ResumeLines() {
  for (int i = 0; i < ComCount; ++i)
    if (Com(i).Attached) ReapplyLineModes(Com(i).Line);
}

bool BindComToSocket(int port, int fd) {
  ComPort* c = Port(port);
  struct stat st {};
  if (!c || fd < 0 || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  DetachLine(*c);
  c->Tried = true;
  if (!OpenSocketLine(c->Line, fd)) return false;
  LineAttached(*c);
  return true;
}

void SetComIrq(int port, int irq) {
  ComPort* c = Port(port);
  if (!c || irq < 0 || irq > 15 || irq == c->Irq) return;
  int old = c->Irq;
  c->Irq = irq;
  DriveIrqLine(old);
  DriveIrqLine(irq);
}

void ResetPcHardware() {
  for (int i = 0; i < ComCount; ++i) DetachLine(Com(i));
  ResetInterrupts();
  ForgetPolling();
  ReloadPlatformConfig();
  PowerOnComPorts();
}
