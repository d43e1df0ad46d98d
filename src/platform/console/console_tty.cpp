// The sysop's terminal under the renderer: ncurses' output collected in a memory file
// and written on without blocking, the terminal's modes, its size.
#include "platform/console/console_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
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
  // The memory file ncurses writes to once diverted: the same open file as ncurses'
  // descriptor, so it is still read after ncurses' end has closed that one.
  int Capture = -1;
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

// Moves what ncurses wrote since the last call from the memory file to Waiting.
void Collect() {
  if (T.Capture < 0) return;
  off_t size = lseek(T.Capture, 0, SEEK_CUR);
  if (size <= 0) return;
  size_t old = T.Waiting.size();
  T.Waiting.resize(old + static_cast<size_t>(size));
  ssize_t n = pread(T.Capture, T.Waiting.data() + old, static_cast<size_t>(size), 0);
  T.Waiting.resize(old + static_cast<size_t>(n > 0 ? n : 0));
  // Written over from the start next time: truncating would free the file's pages only
  // for the next frame to allocate them again.
  lseek(T.Capture, 0, SEEK_SET);
  if (T.Gone) T.Waiting.clear();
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
  Collect();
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
  // Before ncurses starts, so that it leaves the signal to us: it would ask its own
  // descriptor, the memory file, for the size.
  CatchResizeSignal();
}

bool DivertConsoleOutput(int ncursesFd) {
  int memory = memfd_create("console", MFD_CLOEXEC);
  if (memory < 0) return false;
  dup3(memory, ncursesFd, O_CLOEXEC);
  T.Capture = memory;
  SetBlocking(false);
  return true;
}

void DropConsoleOutput() {
  if (T.Capture >= 0) lseek(T.Capture, 0, SEEK_SET);
}

void UseRawModes() {
  termios raw = T.Shell;
  cfmakeraw(&raw);
  SetModes(raw);
  SetBlocking(false);
}

void QueueConsoleOutput(std::string_view bytes) {
  Collect();  // what ncurses wrote before goes first
  if (!T.Gone) T.Waiting.append(bytes);
}

void SendConsoleOutput() {
  Collect();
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
  if (T.Capture >= 0) close(T.Capture);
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
