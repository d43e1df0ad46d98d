// An outside program's console: a pty of its own. What the program writes there goes to
// the local window through the hook the layer above sets, or for the sysop's shell on
// to the whole terminal; the sysop's keys go in as typed.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console/console.h"
#include "platform/exec/exec.h"
#include "platform/exec/exec_internal.h"

namespace {

// Keys the program has not taken yet beyond this are dropped, as a full keyboard
// buffer drops them.
constexpr size_t KeysLimit = 4096;
// What one wake-up takes from the program: enough to keep up, little enough for the
// wait to look at everything else in between.
constexpr size_t ReadLimit = 65536;

// Set by the layer above: what a program writes, drawn in the local window.
struct ProgramConsoleState {
  void (*ProgramOutput)(std::string_view bytes) = nullptr;
};
ProgramConsoleState Hooks;

winsize SizeOf(int rows, int cols) {
  return {static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
}

winsize WindowSize() {
  int x1, y1, x2, y2;
  GetTextWindow(x1, y1, x2, y2);
  return SizeOf(y2 - y1 + 1, x2 - x1 + 1);
}

// The shell's pty is as large as the terminal it has.
bool TerminalSize(winsize& size) {
  int rows, cols;
  if (!ConsoleSize(rows, cols)) return false;
  size = SizeOf(rows, cols);
  return true;
}

void TakeOutput(ProgramConsole& console, const char* bytes, size_t n) {
  std::string_view text(bytes, n);
  if (console.Whole)
    ConsolePass(text);
  else
    ShowProgramOutput(text);
}

// Reads what the program wrote; false once its side has closed and nothing is left.
bool ReadProgram(ProgramConsole& console) {
  char buffer[4096];
  for (size_t taken = 0; taken < ReadLimit; taken += sizeof buffer) {
    ssize_t n = read(console.Master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n <= 0) return false;  // EIO: every holder of the program's side has closed it
    TakeOutput(console, buffer, static_cast<size_t>(n));
  }
  return true;
}

void SendKeys(ProgramConsole& console) {
  if (!console.Writing) console.Keys.clear();  // nobody is left to read them
  while (!console.Keys.empty()) {
    ssize_t n = write(console.Master, console.Keys.data(), console.Keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the pty is full: the rest when it has room
    console.Keys.erase(0, static_cast<size_t>(n));
  }
}

void ReadKeys(ProgramConsole& console) {
  char buffer[1024];
  ssize_t n = read(console.KeysFd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {  // the sysop's terminal hung up: no more keys
    console.KeysFd = -1;
    // The shell had nothing but that terminal: its own hangs up too, as a terminal
    // window's pty does when the window closes, and the call goes on.
    if (console.Whole) {
      close(console.Master);
      console.Master = -1;
      console.Writing = false;
    }
    return;
  }
  if (console.Keys.size() < KeysLimit) console.Keys.append(buffer, static_cast<size_t>(n));
}

}  // namespace

void SetProgramOutput(void (*show)(std::string_view bytes)) { Hooks.ProgramOutput = show; }

void ShowProgramOutput(std::string_view bytes) {
  if (Hooks.ProgramOutput) Hooks.ProgramOutput(bytes);
}

bool OpenProgramConsole(ProgramConsole& console, bool whole) {
  console.Whole = whole;
  winsize size = WindowSize();
  if (whole) TerminalSize(size);
  if (openpty(&console.Master, &console.Slave, nullptr, nullptr, &size) != 0) {
    console.Master = console.Slave = -1;
    return false;
  }
  fcntl(console.Master, F_SETFD, FD_CLOEXEC);
  fcntl(console.Slave, F_SETFD, FD_CLOEXEC);
  fcntl(console.Master, F_SETFL, fcntl(console.Master, F_GETFL) | O_NONBLOCK);
  console.KeysFd = ConsoleTerminalFd();
  console.Writing = true;
  return true;
}

void ProgramStarted(ProgramConsole& console) {
  if (console.Slave >= 0) close(console.Slave);
  console.Slave = -1;
}

void CloseProgramConsole(ProgramConsole& console) {
  ProgramStarted(console);
  if (console.Master >= 0) close(console.Master);
  console = ProgramConsole{};
}

void WatchProgramConsole(const ProgramConsole& console, pollfd& program, pollfd& terminal) {
  program = {-1, 0, 0};
  terminal = {-1, 0, 0};
  if (console.Master < 0) return;
  // The shell's output waits in the pty while the terminal takes nothing, so that it
  // cannot pile up in the door.
  bool room = !(console.Whole && ConsoleOutputBlocked());
  short events = static_cast<short>((console.Writing && room ? POLLIN : 0) |
                                    (console.Keys.empty() ? 0 : POLLOUT));
  if (events) program = {console.Master, events, 0};
  events = static_cast<short>((console.KeysFd >= 0 ? POLLIN : 0) |
                              (ConsoleOutputBlocked() ? POLLOUT : 0));
  int fd = ConsoleTerminalFd();
  if (events && fd >= 0) terminal = {fd, events, 0};
}

void ServeProgramConsole(ProgramConsole& console, const pollfd& program, const pollfd& terminal) {
  if (console.Master < 0) return;
  if (program.revents & (POLLIN | POLLHUP | POLLERR)) console.Writing = ReadProgram(console);
  if (terminal.revents & (POLLIN | POLLHUP | POLLERR)) ReadKeys(console);
  if (console.Master < 0) return;
  if (terminal.revents & POLLOUT) ConsolePass({});
  SendKeys(console);
  winsize size, now{};
  if (console.Whole && TerminalSize(size) && ioctl(console.Master, TIOCGWINSZ, &now) == 0 &&
      (size.ws_row != now.ws_row || size.ws_col != now.ws_col))
    ioctl(console.Master, TIOCSWINSZ, &size);  // the pty tells the shell with SIGWINCH
}

void DrainProgramConsole(ProgramConsole& console) {
  if (console.Master >= 0 && console.Writing) ReadProgram(console);
  console.Writing = false;
  if (!console.Whole) RenderConsole();
}
