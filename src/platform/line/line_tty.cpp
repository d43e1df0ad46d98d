// A tty device behind the UART: a real serial port, whose speed, format and modem
// lines follow the UART registers, or a pty slave, whose carrier is the other side.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/line/line.h"

namespace {

// The modem lines change slowly; asking the driver at every interrupt point would
// cost a system call each.
constexpr int64_t ModemReadMicros = 10000;

struct Speed {
  long Bps;
  speed_t Code;
};
constexpr Speed Speeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},   {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200}, {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200},
};

speed_t NearestSpeed(long bps) {
  speed_t best = B115200;
  long bestGap = -1;
  for (const Speed& s : Speeds) {
    long gap = std::labs(s.Bps - bps);
    if (bestGap < 0 || gap < bestGap) {
      best = s.Code;
      bestGap = gap;
    }
  }
  return best;
}

void SetFormat(termios& m, uint8_t lcr) {
  constexpr tcflag_t Sizes[4] = {CS5, CS6, CS7, CS8};
  m.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  m.c_cflag |= Sizes[lcr & 3];
  if (lcr & 0x04) m.c_cflag |= CSTOPB;
  if (lcr & 0x08) {
    m.c_cflag |= PARENB;
    if (!(lcr & 0x10)) m.c_cflag |= PARODD;
    if (lcr & 0x20) m.c_cflag |= CMSPAR;  // stick parity
  }
}

void Program(Line& line, uint16_t divisor, uint8_t lcr) {
  if (line.Gone || line.TtyCount == 0) return;
  TtyModes& tty = line.Ttys[0];
  // Divisor 0 is no speed a 16550 can make; the line keeps the one it has.
  if (divisor != 0) cfsetspeed(&tty.Current, NearestSpeed(115200L / divisor));
  SetFormat(tty.Current, lcr);
  ApplyTerminal(tty);
  if ((lcr ^ line.Lcr) & LcrBreak) ioctl(tty.Fd, (lcr & LcrBreak) ? TIOCSBRK : TIOCCBRK);
  line.Lcr = lcr;
}

void HangUpPty(Line& line) {
  line.DtrUp = false;
  GiveTerminalsBack(line);
  DropDescriptors(line);
  line.Gone = true;
}

void SetModemControl(Line& line, bool dtr, bool rts) {
  if (line.Gone) return;
  if (!line.HasModemLines) {
    if (!dtr && line.DtrUp) HangUpPty(line);  // the master sees EIO: the call is over
    return;
  }
  // Only what the UART changed: the lines stay as the BBS left them until then.
  int bits = 0;
  if (ioctl(line.InFd, TIOCMGET, &bits) != 0) return;
  if (dtr != line.DtrUp) bits = dtr ? bits | TIOCM_DTR : bits & ~TIOCM_DTR;
  if (rts != line.RtsUp) bits = rts ? bits | TIOCM_RTS : bits & ~TIOCM_RTS;
  ioctl(line.InFd, TIOCMSET, &bits);
}

ModemInputs ModemLines(Line& line) {
  if (!line.HasModemLines || line.Gone) return CarrierWhileOpen(line);
  int64_t now = HostMicros();
  if (line.ModemReadAt >= 0 && now - line.ModemReadAt < ModemReadMicros) return line.LastModem;
  int bits = 0;
  if (ioctl(line.InFd, TIOCMGET, &bits) != 0) return line.LastModem;
  line.LastModem = {(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_RNG) != 0,
                    (bits & TIOCM_CAR) != 0};
  line.ModemReadAt = now;
  return line.LastModem;
}

constexpr LineOps TtyOps = {ReadDescriptor, nullptr, Program, SetModemControl, ModemLines};

int OpenDevice(const std::string& path) {
  // Non-blocking, so that a modem port without carrier opens at once.
  return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// A second descriptor, blocking as an outside program expects its line to be.
void OpenForChild(Line& line, const std::string& path) {
  int fd = OpenDevice(path);
  if (fd < 0) return;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  line.Owned.push_back(fd);
  line.ChildFd = fd;
}

}  // namespace

bool OpenTtyLine(Line& line, const std::string& path) {
  int fd = OpenDevice(path);
  if (fd < 0) return false;
  line.Ops = &TtyOps;
  line.Owned.push_back(fd);
  line.InFd = line.OutFd = fd;
  OpenForChild(line, path);
  int bits = 0;
  line.HasModemLines = ioctl(fd, TIOCMGET, &bits) == 0;  // a pty has none
  TakeTerminal(line, fd);
  if (line.TtyCount > 0) {
    // DCD is read from the modem lines; the kernel must not hang the port up itself.
    // CTS is the driver's own flow control.
    line.Ttys[0].Current.c_cflag |= CLOCAL | CREAD;
    line.Ttys[0].Current.c_cflag &= ~CRTSCTS;
    ApplyTerminal(line.Ttys[0]);
  }
  return true;
}
