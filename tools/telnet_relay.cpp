#include "telnet_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t Iac = 0xFF;
constexpr uint8_t Sb = 0xFA;
constexpr uint8_t Se = 0xF0;
constexpr uint8_t Will = 0xFB;
constexpr uint8_t Dont = 0xFE;
constexpr uint8_t Cr = 0x0D;

enum InputState : uint8_t { Data, AfterIac, AfterVerb, InSub, InSubAfterIac, AfterCr };

// Enough to keep both directions streaming without letting one side run far ahead of
// the other: reading stops while this much waits to be written.
constexpr size_t HighWater = 64 * 1024;

struct Pty {
  int Master = -1;
  int Slave = -1;
};

bool OpenPty(Pty& pty) {
  pty.Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.Master < 0 || grantpt(pty.Master) != 0 || unlockpt(pty.Master) != 0) return false;
  const char* name = ptsname(pty.Master);
  if (!name) return false;
  pty.Slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.Slave < 0) return false;
  // Raw from the start: nothing the relay writes may be echoed back or translated
  // before the program sets its own modes.
  termios tio;
  if (tcgetattr(pty.Slave, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(pty.Slave, TCSANOW, &tio);
  }
  fcntl(pty.Master, F_SETFL, fcntl(pty.Master, F_GETFL) | O_NONBLOCK);
  return true;
}

pid_t StartOnPty(const Pty& pty, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  dup2(pty.Slave, 0);
  dup2(pty.Slave, 1);
  close_range(3, ~0U, 0);  // the socket too: only the relay speaks to the caller
  execv(args[0], args.data());
  std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
  _exit(127);
}

int ExitCodeOf(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// Writes what it can of out to fd without blocking; false once fd is gone.
bool WriteSome(int fd, bool socket, std::string& out) {
  while (!out.empty()) {
    ssize_t n = socket ? send(fd, out.data(), out.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                       : write(fd, out.data(), out.size());
    if (n > 0) {
      out.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

// 0: nothing now; -1: the end (closed, or the slave side gone); else the bytes read.
ssize_t ReadSome(int fd, bool socket, uint8_t* buffer, size_t size) {
  for (;;) {
    ssize_t n = socket ? recv(fd, buffer, size, MSG_DONTWAIT) : read(fd, buffer, size);
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
  }
}

struct Relay {
  int Socket = -1;
  int Master = -1;
  bool CallerGone = false;
  bool ProgramDone = false;  // the pty's slave side is closed and drained
  std::string ToProgram;
  std::string ToCaller;
  TelnetInput Input;
};

void FromCaller(Relay& r) {
  uint8_t buffer[16384];
  ssize_t n = ReadSome(r.Socket, true, buffer, sizeof buffer);
  if (n < 0) r.CallerGone = true;
  if (n > 0) DecodeTelnet(r.Input, buffer, static_cast<size_t>(n), r.ToProgram);
}

void FromProgram(Relay& r) {
  uint8_t buffer[16384];
  ssize_t n = ReadSome(r.Master, false, buffer, sizeof buffer);
  if (n < 0) r.ProgramDone = true;
  if (n > 0) EncodeTelnet(buffer, static_cast<size_t>(n), r.ToCaller);
}

void Pass(Relay& r) {
  pollfd fds[2] = {{r.Socket, 0, 0}, {r.Master, 0, 0}};
  if (!r.CallerGone) {
    if (r.ToProgram.size() < HighWater) fds[0].events |= POLLIN;
    if (!r.ToCaller.empty()) fds[0].events |= POLLOUT;
  }
  if (r.ToCaller.size() < HighWater) fds[1].events |= POLLIN;
  if (!r.ToProgram.empty()) fds[1].events |= POLLOUT;
  if (poll(fds, 2, -1) < 0) return;
  if (!r.CallerGone && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) FromCaller(r);
  if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) FromProgram(r);
  if (!r.CallerGone && !WriteSome(r.Socket, true, r.ToCaller)) r.CallerGone = true;
  if (r.CallerGone) r.ToCaller.clear();
  WriteSome(r.Master, false, r.ToProgram);
}

}  // namespace

void DecodeTelnet(TelnetInput& input, const uint8_t* bytes, size_t n, std::string& data) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = bytes[i];
    switch (input.State) {
      case AfterCr:
        input.State = Data;
        if (b == 0) break;
        [[fallthrough]];
      case Data:
        if (b == Iac) {
          input.State = AfterIac;
        } else {
          data += static_cast<char>(b);
          if (b == Cr) input.State = AfterCr;
        }
        break;
      case AfterIac:
        if (b == Iac) {
          data += static_cast<char>(Iac);
          input.State = Data;
        } else if (b >= Will && b <= Dont) {
          input.State = AfterVerb;
        } else {
          input.State = b == Sb ? InSub : Data;
        }
        break;
      case AfterVerb: input.State = Data; break;
      case InSub:
        if (b == Iac) input.State = InSubAfterIac;
        break;
      case InSubAfterIac: input.State = b == Se ? Data : InSub; break;
    }
  }
}

void EncodeTelnet(const uint8_t* bytes, size_t n, std::string& wire) {
  for (size_t i = 0; i < n; ++i) {
    wire += static_cast<char>(bytes[i]);
    if (bytes[i] == Iac) wire += static_cast<char>(Iac);
  }
}

int RunBehindTelnet(int socketFd, const std::vector<std::string>& argv) {
  Pty pty;
  if (!OpenPty(pty)) {
    std::fprintf(stderr, "no pty for the telnet relay: %s\n", std::strerror(errno));
    return 127;
  }
  pid_t pid = StartOnPty(pty, argv);
  // Only the program holds the slave now, so its end shows as the master's EIO.
  close(pty.Slave);
  if (pid < 0) {
    close(pty.Master);
    return 127;
  }
  Relay r;
  r.Socket = socketFd;
  r.Master = pty.Master;
  bool hungUp = false;
  while (!r.ProgramDone || (!r.CallerGone && !r.ToCaller.empty())) {
    if (r.CallerGone && !hungUp) {
      kill(pid, SIGHUP);  // as a modem's lost carrier would end it
      hungUp = true;
    }
    if (r.ProgramDone) {  // only the rest of its output is left to go
      pollfd out{r.Socket, POLLOUT, 0};
      poll(&out, 1, -1);
      if (!WriteSome(r.Socket, true, r.ToCaller)) r.CallerGone = true;
      continue;
    }
    Pass(r);
  }
  close(pty.Master);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeOf(status);
}
