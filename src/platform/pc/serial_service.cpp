// The lines at the interrupt points: host bytes into the receive FIFOs (only as many
// as they take; the rest waits in the kernel), the UART settings out to the host, the
// modem lines in, and the collected output out when the door waits.
#include <poll.h>

#include <cstdlib>

#include "platform/clock_internal.h"
#include "platform/idle.h"
#include "platform/pc/pc_machine.h"
#include "platform/pc/serial_internal.h"
#include "platform/pc/serial_ports.h"

namespace {

// Output the door sent without waiting afterwards still goes out this soon.
constexpr int64_t OverdueMicros = 50000;
// While the door works without waiting, its interrupt points come every microsecond
// or two; the line's descriptors are looked at no more often than this (and always at
// the first point after a wait).
constexpr int64_t HostCheckMicros = 200;
// FlushPort gives up on a caller who takes nothing for this many seconds.
constexpr int FlushPatienceSeconds = 10;
// A modem port's carrier shows only in its modem status, which no descriptor reports:
// an idle wait on one looks at it this often. Every other line's hang-up wakes the wait.
constexpr int64_t ModemWatchMicros = 1000000;

// From outside: a poll of the ports is not standing still, and the next idle wait
// must not sleep through it.
void NoteChange() {
  NoteMachineProgress();
  NoteOutsideChange();
}

void FollowControl(ComPort& c) {
  Uart16550& u = c.Uart;
  // In loopback a real chip holds its outputs inactive; the host lines are left alone
  // rather than hung up.
  if (UartLoopback(u)) return;
  Line& line = c.Line;
  uint8_t format = u.Lcr;
  // The speed follows once the divisor latch is closed, not between its two bytes.
  if (!(format & LcrDlab) && (u.Divisor != c.Divisor || format != c.Format)) {
    line.Ops->Program(line, u.Divisor, format);
    c.Divisor = u.Divisor;
    c.Format = format;
  }
  bool dtr = u.Mcr & McrDtr;
  bool rts = u.Mcr & McrRts;
  if (dtr != line.DtrUp || rts != line.RtsUp) {
    // The door's last words go out before the hang-up, as they would have left the
    // UART one by one before its DTR dropped.
    if (!dtr && line.DtrUp) FlushPort(c);
    line.Ops->SetModemControl(line, dtr, rts);
    line.DtrUp = dtr;
    line.RtsUp = rts;
  }
}

void TakeInput(ComPort& c) {
  int room = UartReceiveRoom(c.Uart);
  if (room <= 0 || OutputFull(c)) {
    NoticeHangUp(c.Line);  // nothing is read, but a caller who left is still noticed
    return;
  }
  uint8_t bytes[UartFifoSize];
  size_t n = c.Line.Ops->Receive(c.Line, bytes, static_cast<size_t>(room));
  for (size_t i = 0; i < n; ++i) UartReceive(c.Uart, bytes[i]);
  if (n > 0) NoteChange();
  // Nothing more waits in the kernel: what lies below the trigger level is handed on
  // now, as four character times of silence would on the wire.
  if (n < static_cast<size_t>(room)) UartCharacterTimeout(c.Uart);
}

bool ModemLinesDiffer(ModemInputs a, ModemInputs b) {
  return a.Cts != b.Cts || a.Dsr != b.Dsr || a.Ri != b.Ri || a.Dcd != b.Dcd;
}

bool HostDue(ComPort& c) {
  int64_t now = HostMonotonicMicros();
  if (c.HostCheckedAt >= 0 && now - c.HostCheckedAt < HostCheckMicros) return false;
  c.HostCheckedAt = now;
  return true;
}

void ServiceLine(ComPort& c) {
  FollowControl(c);
  Line& line = c.Line;
  bool due = HostDue(c);
  // The wait's own poll looked at the caller's side as it ended; what it found quiet is
  // looked at again once the door has been busy for a while.
  bool quiet = c.AfterWait && !LastWaitFoundInput(line.InFd);
  c.AfterWait = false;
  if (due && !line.Out.empty() &&
      (c.Blocked || MonotonicMicros() - c.PendingSince >= OverdueMicros))
    SendPending(c);
  if (line.Gone && !UartTransmitterEmpty(c.Uart)) UartTransmitterReady(c.Uart);
  if (due && !quiet && !UartLoopback(c.Uart)) TakeInput(c);
  ModemInputs in = line.Ops ? line.Ops->ModemLines(line) : ModemInputs{};
  if (ModemLinesDiffer(in, c.Uart.Outside)) {
    UartSetModemInputs(c.Uart, in);
    NoteChange();
  }
}

void Rewatch(int& watched, int want, void (*watch)(int), void (*unwatch)(int)) {
  if (want == watched) return;
  if (watched >= 0) unwatch(watched);
  if (want >= 0) watch(want);
  watched = want;
}

// Interrupt point step. A port without a line has nothing gathered and nothing watched
// (DetachLine saw to it). What the door sends on after the point joins the output
// already waiting without going by the rules again: the time of its oldest byte stands,
// and a line gone or an output taken whole sends the next byte by the rules. The
// descriptors the idle call watches are brought up to date before every wait.
void ServiceComPorts() {
  for (int i = 0; i < ComCount; ++i) {
    ComPort& c = Com(i);
    if (!c.Attached) continue;
    TakeGathered(c);
    ServiceLine(c);
    if (!c.Line.Gone && !c.Line.Out.empty()) c.Gather.Room = GatherRoom(c);
  }
  DeliverInterrupts();
}

// Wait step: the door has nothing more to say for now.
void WriteOutBeforeWait() {
  for (int i = 0; i < ComCount; ++i) {
    ComPort& c = Com(i);
    TakeGathered(c);
    if (c.Attached && !c.Line.Out.empty()) SendPending(c);
    c.HostCheckedAt = -1;
    c.AfterWait = true;
    UpdateWatches(c);
    if (c.Attached && !c.Line.Gone && c.Line.HasModemLines)
      WakeBy(MonotonicMicros() + ModemWatchMicros);
  }
  ForgetPolling();
}

}  // namespace

bool SerialServiceStarted = false;

void RegisterSerialService() {
  SerialServiceStarted = true;
  AddInterruptPointStep(ServiceComPorts);
  AddFirstWaitStep(WriteOutBeforeWait);  // ahead of the local screen's drawing
  std::atexit(CloseLines);  // an end that does not pass through Halt
}

void SendPending(ComPort& c) {
  size_t sent = SendLine(c.Line);
  c.Blocked = !c.Line.Out.empty() && !c.Line.Gone;
  if (sent == 0) return;
  // Only what the door can see is a change: a transmitter that was settled stays as it
  // was, and the wait after a screen going out then sleeps at once.
  const Uart16550& u = c.Uart;
  uint8_t lsr = u.Lsr, iir = u.Iir;
  bool irq = u.IrqRaised;
  UartTransmitterReady(c.Uart);
  if (u.Lsr != lsr || u.Iir != iir || u.IrqRaised != irq) NoteChange();
}

void FlushPort(ComPort& c) {
  TakeGathered(c);
  int waited = 0;
  while (c.Attached && !c.Line.Gone) {
    if (c.Line.Out.empty()) UartTransmitterReady(c.Uart);
    if (c.Line.Out.empty()) break;
    if (SendLine(c.Line) > 0) {
      waited = 0;
      UartTransmitterReady(c.Uart);
      continue;
    }
    if (c.Line.Gone) break;
    pollfd p{c.Line.OutFd, POLLOUT, 0};
    if (poll(&p, 1, 1000) == 0 && ++waited >= FlushPatienceSeconds) {
      c.Line.Out.clear();
      break;
    }
  }
  c.Blocked = false;
  UpdateWatches(c);
}

void UpdateWatches(ComPort& c) {
  bool open = c.Attached && !c.Line.Gone;
  bool takesInput =
      open && !UartLoopback(c.Uart) && UartReceiveRoom(c.Uart) > 0 && !OutputFull(c);
  Rewatch(c.WatchedIn, takesInput ? c.Line.InFd : -1, WatchInput, UnwatchInput);
  bool waitsForRoom = open && c.Blocked && !c.Line.Out.empty();
  Rewatch(c.WatchedOut, waitsForRoom ? c.Line.OutFd : -1, WatchOutput, UnwatchOutput);
}
