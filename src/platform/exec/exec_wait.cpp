// The wait for an outside program: blocked in ppoll on the child's pidfd, the caller's
// line and the program's console, never spinning, so that a hang-up or a stop request
// meanwhile is acted on at once and what the program writes shows as it comes.
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/console/console.h"
#include "platform/exec/exec_internal.h"
#include "platform/pc/serial_internal.h"
#include "platform/signals.h"

namespace {

// Time for the program to end after SIGHUP before SIGKILL ends it.
constexpr int64_t EndGraceMs = 2000;
// A modem port's carrier is only seen in its modem status: asked once a second.
constexpr int CarrierCheckMs = 1000;

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool HasModemLines(int port) {
  if (port < 1 || port > ComCount) return false;
  ComPort& c = Com(port - 1);
  return c.Attached && !c.Line.Gone && c.Line.HasModemLines;
}

bool CarrierLost(int port) {
  if (!HasModemLines(port)) return false;
  Line& line = Com(port - 1).Line;
  return !line.Ops->ModemLines(line).Dcd;
}

int BlockingWait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A kernel before 5.3 has no pidfd: the child's end is looked for this often (without
// reaping it, so that its group cannot be reused before it is ended).
constexpr int EndCheckMs = 100;

bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

struct Ending {
  bool Started = false;
  bool Killed = false;
  int64_t KillAt = 0;
};

void EndGroup(pid_t group, Ending& ending) {
  ending.Started = true;
  ending.KillAt = NowMs() + EndGraceMs;
  kill(-group, SIGHUP);
  kill(-group, SIGCONT);  // a stopped program must run to see the hang-up
}

int PollTimeout(const Ending& ending, bool modem) {
  if (ending.Started && !ending.Killed) {
    int64_t left = ending.KillAt - NowMs();
    return left > 0 ? int(left) : 0;
  }
  return modem && !ending.Started ? CarrierCheckMs : -1;
}

// The sooner of two timeouts, -1 standing for none.
int Sooner(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

timespec* AsTimespec(int ms, timespec& ts) {
  if (ms < 0) return nullptr;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = long(ms % 1000) * 1000000;
  return &ts;
}

enum WaitSlot { ChildSlot, ErrorsSlot, LineSlot, ProgramSlot, TerminalSlot, SlotCount };

}  // namespace

int WaitForChild(pid_t pid, const ChildWatch& watch, const sigset_t& waitMask) {
  int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  bool modem = HasModemLines(watch.Port);
  bool lineClosed = false;
  bool errorsOpen = watch.Errors != nullptr;
  ProgramConsole noConsole;
  ProgramConsole& console = watch.Console ? *watch.Console : noConsole;
  Ending ending;
  for (;;) {
    if (!ending.Started &&
        (lineClosed || HangupReceived() || StopRequestPending() || CarrierLost(watch.Port)))
      EndGroup(pid, ending);
    if (ending.Started && !ending.Killed && NowMs() >= ending.KillAt) {
      kill(-pid, SIGKILL);
      ending.Killed = true;
    }
    pollfd fds[SlotCount];
    fds[ChildSlot] = {pidfd, POLLIN, 0};
    fds[ErrorsSlot] = {errorsOpen ? watch.Errors->ReadFd : -1, POLLIN, 0};
    fds[LineSlot] = {ending.Started ? -1 : watch.LineFd, POLLRDHUP, 0};
    WatchProgramConsole(console, fds[ProgramSlot], fds[TerminalSlot]);
    int timeout = Sooner(PollTimeout(ending, modem), RenderConsoleSoon());
    if (pidfd < 0) timeout = Sooner(timeout, EndCheckMs);
    timespec ts;
    // A signal ends the wait with nothing ready: what it asks is looked at above, and a
    // resize by the console's service below.
    ppoll(fds, SlotCount, AsTimespec(timeout, ts), &waitMask);
    // What came on the console is usually what the program wrote first.
    ServeProgramConsole(console, fds[ProgramSlot], fds[TerminalSlot]);
    if (fds[ErrorsSlot].revents) errorsOpen = PassErrors(*watch.Errors);
    if (fds[LineSlot].revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) lineClosed = true;
    if (fds[ChildSlot].revents || (pidfd < 0 && HasEnded(pid))) break;
  }
  // Whatever of the group outlived its leader after a hang-up goes with it; the
  // group's id cannot be reused before the leader is reaped.
  if (ending.Started) kill(-pid, SIGKILL);
  DrainProgramConsole(console);
  if (watch.Errors) PassErrors(*watch.Errors);  // the last words before the end
  if (pidfd >= 0) close(pidfd);
  return BlockingWait(pid);
}
