#include "line_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/line/line_telnet.h"
#include "progress_throttle.h"

namespace {

// Reading a side stops while this much waits to be written to the other.
constexpr size_t HighWater = 256 * 1024;
constexpr size_t ChunkSize = 65536;
// The errors of a program holding the line are read at most this often: in between,
// lrzsz's status lines (two writes per YModem block) wait in their pipe and wake
// nobody. Through the relay, resting them slowed ZModem down, so they are read as they
// come there.
constexpr int64_t ErrorsRestMs = 20;
// Room for what comes meanwhile, many times over.
constexpr int ErrorsPipeSize = 1 << 20;

// One end of the relay, read and written without blocking.
struct End {
  int Fd = -1;
  bool Socket = false;
  bool Owned = false;  // a descriptor of our own, closed at the end
};

// The line's own descriptor is shared with the door and stays as it is; a terminal
// gets a non-blocking descriptor of our own.
End LineEnd(int fd) {
  struct stat st;
  End end{fd, fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode), false};
  if (end.Socket) return end;
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  int own = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own >= 0) end = {own, false, true};
  return end;
}

// Bytes read, 0 when none are waiting, -1 at the end (closed, hung up).
ssize_t ReadSome(const End& end, uint8_t* buffer, size_t size) {
  for (;;) {
    ssize_t n = end.Socket ? recv(end.Fd, buffer, size, MSG_DONTWAIT) : read(end.Fd, buffer, size);
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
  }
}

// Writes what it can; false once the other side is gone.
bool WriteSome(const End& end, std::string& out) {
  while (!out.empty()) {
    ssize_t n = end.Socket ? send(end.Fd, out.data(), out.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                           : write(end.Fd, out.data(), out.size());
    if (n > 0) {
      out.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

volatile sig_atomic_t EndingSignal = 0;

void NoteEndingSignal(int signal) { EndingSignal = signal; }

// A hang-up or stop signal is passed on to the program, and the relay carries its last
// words (lrzsz's cancel sequence) to the caller until it ends. The signals are blocked
// but in the wait, so that none slips in between the check and the wait.
sigset_t CatchEndingSignals() {
  struct sigaction action {};
  action.sa_handler = NoteEndingSignal;
  sigemptyset(&action.sa_mask);
  sigset_t ending, old;
  sigemptyset(&ending);
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
    sigaction(signal, &action, nullptr);
    sigaddset(&ending, signal);
  }
  sigprocmask(SIG_BLOCK, &ending, &old);
  return old;
}

pid_t Start(int programFd, int errorsFd, const std::vector<std::string>& argv,
            const sigset_t& mask) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  dup2(programFd, 0);
  dup2(programFd, 1);
  if (errorsFd >= 0) dup2(errorsFd, 2);
  close_range(3, ~0U, 0);  // the line too: only the relay speaks to the caller
  execv(args[0], args.data());
  std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
  _exit(127);
}

struct Relay {
  End Line, Program;
  bool Telnet = false;
  bool CallerGone = false;
  bool ProgramDone = false;  // its end of the pair is closed and drained
  std::string ToProgram, ToCaller;
  TelnetState Wire;
  int Errors = -1;  // the program's standard error, until its end
  bool RestErrors = false;
  int64_t ErrorsReadAt = -ErrorsRestMs;
  ProgressThrottle Progress;
};

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// On to our own standard error, which the door shows to the sysop.
void ShowErrors(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

void FromErrors(Relay& r) {
  char buffer[ChunkSize];
  ssize_t n = read(r.Errors, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    close(r.Errors);
    r.Errors = -1;
    ShowErrors(FlushProgress(r.Progress));
    return;
  }
  int64_t now = NowMs();
  if (r.RestErrors && size_t(n) < sizeof buffer) r.ErrorsReadAt = now;  // else more waits
  ShowErrors(ThrottleProgress(r.Progress, std::string_view(buffer, size_t(n)), now));
}

// The door settled the options at the call's start, binary both ways: the transfer's
// bytes pass as they are but for the escapes, and a request in the middle of it goes
// unanswered.
TelnetState TransferWire() {
  TelnetState wire;
  wire.CrLfIsEnter = false;
  wire.Us[TelnetBinary] = OptionYes;
  return wire;
}

void FromCaller(Relay& r) {
  uint8_t buffer[ChunkSize], data[ChunkSize];
  ssize_t n = ReadSome(r.Line, buffer, sizeof buffer);
  if (n < 0) r.CallerGone = true;
  if (n <= 0) return;
  if (!r.Telnet) {
    r.ToProgram.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    return;
  }
  std::string unanswered;
  size_t kept = TelnetDecode(r.Wire, buffer, static_cast<size_t>(n), data, unanswered);
  r.ToProgram.append(reinterpret_cast<char*>(data), kept);
}

void FromProgram(Relay& r) {
  uint8_t buffer[ChunkSize];
  ssize_t n = ReadSome(r.Program, buffer, sizeof buffer);
  if (n < 0) r.ProgramDone = true;
  if (n <= 0) return;
  if (!r.Telnet) {
    r.ToCaller.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    return;
  }
  for (ssize_t i = 0; i < n; ++i) TelnetEncode(r.Wire, buffer[i], r.ToCaller);
}

void Pass(Relay& r, const sigset_t& waitMask) {
  // While the errors rest, only their pipe's end wakes us.
  int64_t now = NowMs();
  int64_t rest = r.ErrorsReadAt + ErrorsRestMs - now;
  short errors = rest > 0 ? 0 : POLLIN;
  pollfd fds[3] = {{r.Line.Fd, 0, 0}, {r.Program.Fd, 0, 0}, {r.Errors, errors, 0}};
  if (!r.CallerGone) {
    if (r.ToProgram.size() < HighWater && !r.ProgramDone) fds[0].events |= POLLIN;
    if (!r.ToCaller.empty()) fds[0].events |= POLLOUT;
  }
  if (!r.ProgramDone) {
    if (r.ToCaller.size() < HighWater) fds[1].events |= POLLIN;
    if (!r.ToProgram.empty()) fds[1].events |= POLLOUT;
  }
  // Blocks until a side can move, the errors' rest is over or a held status line's
  // turn has come.
  int64_t due = ProgressDueIn(r.Progress, now);
  if (rest > 0 && (due < 0 || rest < due)) due = rest;
  timespec ts{due / 1000, long(due % 1000) * 1000000};
  if (ppoll(fds, 3, due >= 0 ? &ts : nullptr, &waitMask) < 0) return;
  if (!r.CallerGone && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) FromCaller(r);
  if (!r.ProgramDone && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) FromProgram(r);
  if (r.Errors >= 0 && fds[2].revents) FromErrors(r);
  ShowErrors(ThrottleProgress(r.Progress, {}, NowMs()));
  if (!r.CallerGone && !WriteSome(r.Line, r.ToCaller)) r.CallerGone = true;
  if (r.CallerGone) r.ToCaller.clear();
  if (!r.ProgramDone) WriteSome(r.Program, r.ToProgram);
}

int ExitCodeOf(int status) {
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Starts the program on programFd with its standard error on a pipe of the relay's;
// -1 when it could not be started.
pid_t StartProgram(Relay& r, int programFd, const std::vector<std::string>& argv,
                   sigset_t& waitMask) {
  int errors[2] = {-1, -1};
  if (pipe2(errors, O_CLOEXEC) != 0) errors[0] = errors[1] = -1;  // its errors straight on
  if (errors[1] >= 0) fcntl(errors[1], F_SETPIPE_SZ, ErrorsPipeSize);
  waitMask = CatchEndingSignals();
  pid_t pid = Start(programFd, errors[1], argv, waitMask);
  if (errors[1] >= 0) close(errors[1]);
  r.Errors = errors[0];
  if (pid < 0 && r.Errors >= 0) {
    close(r.Errors);
    r.Errors = -1;
  }
  return pid;
}

// Relays until the program has ended and what it wrote has gone on; its exit code.
int Serve(Relay& r, pid_t pid, const sigset_t& waitMask) {
  bool signalled = false;
  while (!r.ProgramDone || r.Errors >= 0 || (!r.CallerGone && !r.ToCaller.empty())) {
    if (!signalled && (r.CallerGone || EndingSignal)) {
      // A caller gone is what a modem's lost carrier would tell the program.
      kill(pid, EndingSignal ? int(EndingSignal) : SIGHUP);
      signalled = true;
    }
    Pass(r, waitMask);
  }
  for (const End* end : {&r.Line, &r.Program})
    if (end->Owned) close(end->Fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeOf(status);
}

}  // namespace

int RunRelayed(int lineFd, bool telnet, const std::vector<std::string>& argv) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    std::fprintf(stderr, "no socket pair for the line relay: %s\n", std::strerror(errno));
    return 127;
  }
  Relay r;
  sigset_t waitMask;
  pid_t pid = StartProgram(r, pair[1], argv, waitMask);
  close(pair[1]);  // the program's end is the program's alone: its exit ends the pair
  if (pid < 0) {
    close(pair[0]);
    return 127;
  }
  r.Line = LineEnd(lineFd);
  r.Program = {pair[0], true, true};
  r.Telnet = telnet;
  r.Wire = TransferWire();
  return Serve(r, pid, waitMask);
}

int RunHoldingLine(int lineFd, const std::vector<std::string>& argv) {
  // Blocking, whatever the door's descriptor is; a socket cannot be opened again.
  std::string path = "/proc/self/fd/" + std::to_string(lineFd);
  int own = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (own < 0) own = fcntl(lineFd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    std::fprintf(stderr, "no descriptor of the line: %s\n", std::strerror(errno));
    return 127;
  }
  termios modes;
  bool terminal = tcgetattr(own, &modes) == 0;
  Relay r;
  r.ProgramDone = true;  // nothing to relay but its errors
  r.RestErrors = true;
  sigset_t waitMask;
  pid_t pid = StartProgram(r, own, argv, waitMask);
  int code = pid < 0 ? 127 : Serve(r, pid, waitMask);
  if (terminal) {
    // A program ended by a signal leaves its own modes; what the caller sent meanwhile
    // was for the program.
    tcsetattr(own, TCSANOW, &modes);
    tcflush(own, TCIFLUSH);
  }
  close(own);
  return code;
}
