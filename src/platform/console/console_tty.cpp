// The sysop's terminal under the renderer: its output written on without blocking, the
// terminal's modes, its size.
#include "platform/console/console_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/idle.h"
#include "platform/signals.h"

namespace {

// At the end, waiting output gets this long without any of it going out; then it is
// dropped.
constexpr int PatienceMs = 1000;
constexpr int PatienceStepMs = 100;

struct ConsoleTty {
  int Fd = -1;          // the terminal; non-blocking while the door draws on it
  termios Shell{};      // the modes to give back
  bool HasModes = false;
  std::string Waiting;  // output the terminal has not taken yet
  bool Held = false;    // output had to wait since the last full repaint
  bool Gone = false;    // the terminal hung up: output goes nowhere
  bool Watched = false;
  bool ResizeSignalled = false;  // the door's own controlling terminal, in the foreground
};
ConsoleTty T;

void SetBlocking(bool blocking) {
  int flags = fcntl(T.Fd, F_GETFL);
  if (flags >= 0) fcntl(T.Fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

void SetModes(const termios& modes) {
  if (T.HasModes) tcsetattr(T.Fd, TCSANOW, &modes);
}

void WriteWhatGoes() {
  size_t sent = 0;
  while (sent < T.Waiting.size()) {
    ssize_t n = write(T.Fd, T.Waiting.data() + sent, T.Waiting.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      T.Gone = true;  // EIO: the terminal hung up
      sent = T.Waiting.size();
    }
  }
  T.Waiting.erase(0, sent);
}

void WatchForRoom(bool wanted) {
  if (wanted == T.Watched) return;
  if (wanted)
    WatchOutput(T.Fd);
  else
    UnwatchOutput(T.Fd);
  T.Watched = wanted;
}

// Waits for the terminal while it takes something, at most PatienceMs without progress.
void FlushPatiently() {
  int still = 0;
  while (!T.Waiting.empty() && still < PatienceMs) {
    size_t before = T.Waiting.size();
    WriteWhatGoes();
    if (T.Waiting.size() < before) still = 0;
    if (T.Waiting.empty()) break;
    pollfd p{T.Fd, POLLOUT, 0};
    if (poll(&p, 1, PatienceStepMs) == 0) still += PatienceStepMs;
  }
  T.Waiting.clear();
  WatchForRoom(false);
}

}  // namespace

void ConsoleTtyStart(int fd) {
  T = ConsoleTty{};
  T.Fd = fd;
  T.HasModes = tcgetattr(fd, &T.Shell) == 0;
  T.ResizeSignalled = tcgetpgrp(fd) == getpgrp();
  CatchResizeSignal();
}

void UseRawModes() {
  termios raw = T.Shell;
  cfmakeraw(&raw);
  SetModes(raw);
  SetBlocking(false);
}

void QueueConsoleOutput(std::string_view bytes) {
  if (!T.Gone) T.Waiting.append(bytes);
}

void SendConsoleOutput() {
  WriteWhatGoes();
  if (!T.Waiting.empty()) T.Held = true;
  WatchForRoom(!T.Waiting.empty());
}

bool ConsoleOutputWaiting() { return !T.Waiting.empty(); }

bool ConsoleOutputResumed() {
  if (!T.Held || !T.Waiting.empty()) return false;
  T.Held = false;
  return true;
}

void ConsoleTtyStop() {
  if (T.Fd < 0) return;
  FlushPatiently();
  SetModes(T.Shell);
  SetBlocking(true);
  close(T.Fd);
  T = ConsoleTty{};
}

bool ConsoleTtySize(int& rows, int& cols) {
  winsize size{};
  if (ioctl(T.Fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  cols = size.ws_col;
  return true;
}

int ConsoleTtyFd() { return T.Fd; }

bool ConsoleTtySignalsResize() { return T.ResizeSignalled; }
