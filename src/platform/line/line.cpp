// What the kinds of line share: choosing one, non-blocking reads and writes, raw mode
// and giving the host modes back.
#include "platform/line/line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/line/line_connect.h"

namespace {

// Without a descriptor of our own a write may block; after POLLOUT this much is
// taken at once by a pipe and, in practice, by a terminal.
constexpr size_t CautiousWrite = 512;

bool ParseDescriptor(const std::string& text, int& fd) {
  if (text.empty() || text.size() > 9) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  fd = std::atoi(text.c_str());
  return true;
}

bool Writable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, 0) > 0;
}

void Discard(Line& line) { line.Out.clear(); }

}  // namespace

int64_t HostMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool OpenLine(Line& line, const std::string& setting) {
  line = Line{};
  if (setting == "stdio") return OpenStdioLine(line, STDIN_FILENO, STDOUT_FILENO);
  if (IsConnectSetting(setting)) return OpenConnectLine(line, setting);
  if (setting.rfind("fd:", 0) != 0) return OpenTtyLine(line, setting);
  int fd = -1;
  struct stat st {};
  if (!ParseDescriptor(setting.substr(3), fd) || fstat(fd, &st) != 0) return false;
  if (S_ISSOCK(st.st_mode)) return OpenSocketLine(line, fd);
  if (isatty(fd)) return OpenTtyLine(line, "/proc/self/fd/" + std::to_string(fd));
  return OpenStdioLine(line, fd, fd);
}

size_t ReadDescriptor(Line& line, uint8_t* bytes, size_t max) {
  if (line.Gone || line.InFd < 0 || max == 0) return 0;
  pollfd p{line.InFd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return 0;
  ssize_t n = read(line.InFd, bytes, max);
  if (n > 0) return static_cast<size_t>(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  line.Gone = true;  // end of input, EIO once the other side closed, a reset
  return 0;
}

void NoticeHangUp(Line& line) {
  if (line.Gone || line.InFd < 0) return;
  pollfd p{line.InFd, 0, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) line.Gone = true;
}

size_t SendLine(Line& line) {
  if (line.Out.empty()) return 0;
  size_t size = line.Out.size();
  if (line.Gone || line.OutFd < 0) {  // nobody listens any more
    Discard(line);
    return size;
  }
  ssize_t n;
  if (line.OutIsSocket) {
    n = send(line.OutFd, line.Out.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL);
  } else {
    if (line.OutMayBlock && !Writable(line.OutFd)) return 0;
    n = write(line.OutFd, line.Out.data(), line.OutMayBlock ? std::min(size, CautiousWrite) : size);
  }
  if (n > 0) {
    line.Out.erase(0, static_cast<size_t>(n));
    return static_cast<size_t>(n);
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  line.Gone = true;  // EPIPE, EIO, ECONNRESET: the caller is gone
  Discard(line);
  return size;
}

void ProgramNothing(Line&, uint16_t, uint8_t) {}

ModemInputs CarrierWhileOpen(Line& line) {
  // CTS stays on after a hang-up so that sending runs on (into nothing) instead of
  // waiting out its time limit for every character.
  return {true, !line.Gone, false, !line.Gone};
}

void TakeTerminal(Line& line, int fd) {
  if (line.TtyCount == 2 || !isatty(fd)) return;
  TtyModes& tty = line.Ttys[line.TtyCount];
  if (tcgetattr(fd, &tty.Saved) != 0) return;
  tty.Fd = fd;
  tty.Current = tty.Saved;
  cfmakeraw(&tty.Current);
  tty.Current.c_cc[VMIN] = 1;
  tty.Current.c_cc[VTIME] = 0;
  ApplyTerminal(tty);
  ++line.TtyCount;
}

void ApplyTerminal(const TtyModes& tty) { tcsetattr(tty.Fd, TCSANOW, &tty.Current); }

int ReopenNonBlocking(Line& line, int fd, int flags) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return fd;
  // A file opened again would start at its beginning; only terminals and pipes.
  if (!(S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && isatty(fd)))) return fd;
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  int own = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own < 0) {
    line.OutMayBlock = true;
    return fd;
  }
  line.Owned.push_back(own);
  return own;
}

void DropDescriptors(Line& line) {
  for (int fd : line.Owned) close(fd);
  line.Owned.clear();
  line.InFd = line.OutFd = line.ChildFd = -1;
}

void GiveTerminalsBack(Line& line) {
  for (int i = line.TtyCount - 1; i >= 0; --i) {
    termios modes = line.Ttys[i].Saved;
    // A device we opened closes for the last time here; with HUPCL that would drop DTR
    // and end the call the door means to leave to the BBS.
    if (!line.IsStdio && line.DtrUp) modes.c_cflag &= ~HUPCL;
    tcsetattr(line.Ttys[i].Fd, TCSANOW, &modes);
  }
  line.TtyCount = 0;
}

void CloseLine(Line& line) {
  GiveTerminalsBack(line);
  DropDescriptors(line);
  line.Ops = nullptr;
}

void ReapplyLineModes(Line& line) {
  for (int i = 0; i < line.TtyCount; ++i) ApplyTerminal(line.Ttys[i]);
}
