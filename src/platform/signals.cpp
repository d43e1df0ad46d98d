// Stop signals, turned into an ordinary program end at the next idle wait. The handler
// itself only records the signal and wakes the idle call through a pipe.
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

struct SignalState {
  int WakeRead = -1;
  int WakeWrite = -1;
  bool Held = false;
  void (*HangupStop)() = nullptr;
};
SignalState State;

void OnStopSignal(int signal) {
  int savedErrno = errno;
  if (signal == SIGHUP) Hangup = 1;
  StopRequested = 1;
  if (State.WakeWrite >= 0) {
    char byte = 1;
    ssize_t ignored = write(State.WakeWrite, &byte, 1);  // a full pipe already wakes
    (void)ignored;
  }
  errno = savedErrno;
}

void DrainWakePipe() {
  if (State.WakeRead < 0) return;
  char buf[64];
  while (read(State.WakeRead, buf, sizeof buf) > 0) {
  }
}

// Wait step.
void ActOnStopRequest() {
  DrainWakePipe();
  if (!StopRequested || State.Held) return;
  StopRequested = 0;
  State.Held = true;
  if (Hangup && State.HangupStop) State.HangupStop();
  Halt(0);
}

bool OpenWakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  State.WakeRead = fds[0];
  State.WakeWrite = fds[1];
  return true;
}

void Catch(int signal) {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGINT);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchStopSignals() {
  // Without the pipe a signal still ends the door, only an idle wait may run to its
  // tick first.
  if (State.WakeRead < 0 && OpenWakePipe()) WatchInput(State.WakeRead);
  AddWaitStep(ActOnStopRequest);
  signal(SIGPIPE, SIG_IGN);
  Catch(SIGHUP);
  Catch(SIGTERM);
  Catch(SIGINT);
}

void HoldStopSignals() { State.Held = true; }

bool HangupReceived() { return Hangup != 0; }

void SetHangupStop(void (*stop)()) { State.HangupStop = stop; }

bool StopRequestPending() { return StopRequested != 0 && !State.Held; }
