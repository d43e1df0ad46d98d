// The idle call and the interrupt points.
#include "platform/idle.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/clock.h"
#include "platform/clock_internal.h"

namespace {

struct IdleState {
  std::vector<int> Watched;
  std::vector<int> WatchedOut;
  std::vector<void (*)()> Steps;
  std::vector<void (*)()> WaitSteps;
  bool InStep = false;
  bool TickWatched = false;  // the tick count was read since the last wait
  int64_t WakeAt = -1;       // the earliest moment asked for that has not passed
  bool ChangeNoted = false;  // since the last wait
  std::vector<pollfd> Polled;  // kept between waits, so that a wait allocates nothing
  bool PollFailed = true;      // the last wait's poll told nothing of its descriptors
};
IdleState State;

// Blocks up to timeoutMs (0: only looks) and tells whether a watched descriptor has
// something to report.
bool WaitForInput(int timeoutMs) {
  std::vector<pollfd>& fds = State.Polled;
  fds.clear();
  for (int fd : State.Watched) fds.push_back({fd, POLLIN, 0});
  for (int fd : State.WatchedOut) fds.push_back({fd, POLLOUT, 0});
  int n = poll(fds.data(), fds.size(), timeoutMs);
  State.PollFailed = n < 0;
  if (State.InStep && timeoutMs != 0) HoldHostClock(true);  // a step waited: time moved on
  if (n < 0) return errno == EINTR;  // a signal ends the wait like input would
  for (const pollfd& p : fds)
    if (p.revents & POLLNVAL) {  // closed behind our back
      UnwatchInput(p.fd);
      UnwatchOutput(p.fd);
    }
  return n > 0;
}

void RunWaitSteps() {
  for (size_t i = 0; i < State.WaitSteps.size(); ++i) State.WaitSteps[i]();
}

// Milliseconds until the next moment a waiting loop can change its mind; -1 for none
// (only input, a line event or a signal can).
int MillisToWake() {
  if (State.ChangeNoted) return 0;
  int64_t micros = State.TickWatched ? MicrosToNextTick() : -1;
  if (State.WakeAt >= 0) {
    int64_t left = std::max<int64_t>(State.WakeAt - MonotonicMicros(), 0);
    micros = micros < 0 ? left : std::min(micros, left);
  }
  return micros < 0 ? -1 : static_cast<int>((micros + 999) / 1000);
}

void ForgetWhatWasDue() {
  State.ChangeNoted = false;
  State.TickWatched = false;
  if (State.WakeAt >= 0 && MonotonicMicros() >= State.WakeAt) State.WakeAt = -1;
}

}  // namespace

void AddInterruptPointStep(void (*step)()) {
  if (std::find(State.Steps.begin(), State.Steps.end(), step) == State.Steps.end())
    State.Steps.push_back(step);
}

void InterruptPoint() {
  // A step may itself reach an interrupt point (a handler reading a port); like the
  // CPU inside an interrupt handler, it is not interrupted again.
  if (State.InStep) return;
  State.InStep = true;
  HoldHostClock(true);
  for (size_t i = 0; i < State.Steps.size(); ++i) State.Steps[i]();
  HoldHostClock(false);
  State.InStep = false;
}

void WatchInput(int fd) {
  if (std::find(State.Watched.begin(), State.Watched.end(), fd) == State.Watched.end())
    State.Watched.push_back(fd);
}

void UnwatchInput(int fd) {
  State.Watched.erase(std::remove(State.Watched.begin(), State.Watched.end(), fd),
                      State.Watched.end());
}

bool LastWaitFoundInput(int fd) {
  if (State.PollFailed) return true;
  for (const pollfd& p : State.Polled)
    if (p.fd == fd && (p.events & POLLIN)) return p.revents != 0;
  return true;
}

void WatchOutput(int fd) {
  if (std::find(State.WatchedOut.begin(), State.WatchedOut.end(), fd) == State.WatchedOut.end())
    State.WatchedOut.push_back(fd);
}

void UnwatchOutput(int fd) {
  State.WatchedOut.erase(std::remove(State.WatchedOut.begin(), State.WatchedOut.end(), fd),
                         State.WatchedOut.end());
}

void AddWaitStep(void (*step)()) {
  if (std::find(State.WaitSteps.begin(), State.WaitSteps.end(), step) == State.WaitSteps.end())
    State.WaitSteps.push_back(step);
}

void AddFirstWaitStep(void (*step)()) {
  auto& steps = State.WaitSteps;
  steps.erase(std::remove(steps.begin(), steps.end(), step), steps.end());
  steps.insert(steps.begin(), step);
}

void WatchTicks() { State.TickWatched = true; }

void NoteOutsideChange() { State.ChangeNoted = true; }

void ForgetWhatWasAskedFor() {
  State.TickWatched = false;
  State.WakeAt = -1;
}

void WakeBy(int64_t monotonicMicros) {
  if (State.WakeAt < 0 || monotonicMicros < State.WakeAt) State.WakeAt = monotonicMicros;
}

void Idle() {
  InterruptPoint();
  RunWaitSteps();
  if (FakeClockInUse()) {
    if (!WaitForInput(0)) AdvanceFakeClock(MicrosToNextTick());
  } else {
    WaitForInput(MillisToWake());
  }
  ForgetWhatWasDue();
}

void IdleFor(int ms) {
  InterruptPoint();
  RunWaitSteps();
  if (ms < 0) ms = 0;
  if (FakeClockInUse()) {
    if (!WaitForInput(0)) AdvanceFakeClock(static_cast<int64_t>(ms) * 1000);
  } else {
    WakeBy(MonotonicMicros() + static_cast<int64_t>(ms) * 1000);
    WaitForInput(MillisToWake());
  }
  ForgetWhatWasDue();
}
