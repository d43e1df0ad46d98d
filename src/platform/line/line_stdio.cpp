// The door's standard input and output as the caller's line, the way Linux BBS
// software hands a door its caller. The carrier is input not at its end.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/line/line.h"

namespace {

bool SameDevice(int a, int b) {
  struct stat sa {}, sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && sa.st_rdev == sb.st_rdev;
}

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Our end of the line closes: standard input and output (and standard error when it
// is the same terminal) become /dev/null, so no descriptor of ours keeps the caller.
void HangUp(Line& line) {
  line.DtrUp = false;
  GiveTerminalsBack(line);
  if (IsSocket(line.BaseIn)) shutdown(line.BaseIn, SHUT_RDWR);
  if (line.BaseOut != line.BaseIn && IsSocket(line.BaseOut)) shutdown(line.BaseOut, SHUT_RDWR);
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    if (isatty(STDERR_FILENO) && SameDevice(STDERR_FILENO, line.BaseOut))
      dup2(null, STDERR_FILENO);
    dup2(null, line.BaseIn);
    dup2(null, line.BaseOut);
    close(null);
  }
  DropDescriptors(line);
  line.Gone = true;
}

void SetModemControl(Line& line, bool dtr, bool) {
  if (!dtr && line.DtrUp && !line.Gone) HangUp(line);
}

constexpr LineOps StdioOps = {ReadDescriptor, nullptr, ProgramNothing, SetModemControl,
                              CarrierWhileOpen};

}  // namespace

bool OpenStdioLine(Line& line, int inFd, int outFd) {
  struct stat in {}, out {};
  if (fstat(inFd, &in) != 0 || fstat(outFd, &out) != 0) return false;
  line.Ops = &StdioOps;
  line.IsStdio = true;
  line.BaseIn = inFd;
  line.BaseOut = outFd;
  line.ChildFd = inFd;
  line.OutIsSocket = S_ISSOCK(out.st_mode);
  bool oneTerminal = isatty(inFd) && isatty(outFd) && in.st_rdev == out.st_rdev;
  if (oneTerminal) {
    line.InFd = line.OutFd = ReopenNonBlocking(line, inFd, O_RDWR);
  } else {
    line.InFd = inFd;  // only read after poll() says so
    line.OutFd = line.OutIsSocket ? outFd : ReopenNonBlocking(line, outFd, O_WRONLY);
  }
  TakeTerminal(line, inFd);
  if (!oneTerminal) TakeTerminal(line, outFd);
  return true;
}
