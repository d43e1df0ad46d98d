// Stop signals, turned into an ordinary program end at the next idle wait, and the
// resize signal. A handler only records the signal and wakes the idle call through a
// pipe.
//
// The end comes at a wait rather than at any interrupt point: there the door is between
// operations (never halfway through a record write under the busy flag), and the exit
// handler then runs outside an interrupt point step, so its own waits still render the
// screen and service the keyboard and the lines.
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/halt.h"
#include "platform/idle.h"

namespace {

volatile sig_atomic_t StopRequested = 0;
volatile sig_atomic_t Hangup = 0;
volatile sig_atomic_t Resized = 0;
volatile sig_atomic_t Woken = 0;  // the pipe may hold bytes

struct SignalState {
  int WakeRead = -1;
  int WakeWrite = -1;
  bool Held = false;
  void (*HangupStop)() = nullptr;
};
SignalState State;

void WakeIdle() {
  int savedErrno = errno;
  Woken = 1;
  if (State.WakeWrite >= 0) {
    char byte = 1;
    ssize_t ignored = write(State.WakeWrite, &byte, 1);  // a full pipe already wakes
    (void)ignored;
  }
  errno = savedErrno;
}

void OnStopSignal(int signal) {
  if (signal == SIGHUP) Hangup = 1;
  StopRequested = 1;
  WakeIdle();
}

void OnResizeSignal(int) {
  Resized = 1;
  WakeIdle();
}

// Wait step. Cleared before the read: a signal in between leaves its byte for the next.
void DrainWakePipe() {
  if (!Woken) return;
  Woken = 0;
  char buf[64];
  while (read(State.WakeRead, buf, sizeof buf) > 0) {
  }
}

// Wait step.
void ActOnStopRequest() {
  if (!StopRequested || State.Held) return;
  StopRequested = 0;
  State.Held = true;
  if (Hangup && State.HangupStop) State.HangupStop();
  Halt(0);
}

// Without the pipe a signal still ends an idle wait it arrives in, only one that
// arrives just before the wait may let it run until something else ends it.
void OpenWakePipe() {
  int fds[2];
  if (State.WakeRead >= 0 || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  State.WakeRead = fds[0];
  State.WakeWrite = fds[1];
  WatchInput(State.WakeRead);
  AddWaitStep(DrainWakePipe);
}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGINT);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchStopSignals() {
  OpenWakePipe();
  AddWaitStep(ActOnStopRequest);
  signal(SIGPIPE, SIG_IGN);
  Catch(SIGHUP, OnStopSignal);
  Catch(SIGTERM, OnStopSignal);
  Catch(SIGINT, OnStopSignal);
}

void CatchResizeSignal() {
  OpenWakePipe();
  Catch(SIGWINCH, OnResizeSignal);
}

bool TakeResizeSignal() {
  if (!Resized) return false;
  Resized = 0;
  return true;
}

void HoldStopSignals() { State.Held = true; }

bool HangupReceived() { return Hangup != 0; }

void SetHangupStop(void (*stop)()) { State.HangupStop = stop; }

bool StopRequestPending() { return StopRequested != 0 && !State.Held; }
