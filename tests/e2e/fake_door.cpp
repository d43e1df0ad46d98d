// A stand-in for the door that the harness tests itself against: it draws on the
// console pty with plain escape codes (colours numbered as ncurses numbers them), asks
// the terminal a question, writes code page 437 to the caller's line and shows the keys
// it gets.
//   fake_door show EXITCODE   draw, then echo keys until q
//   fake_door wait MS         one poll() of MS milliseconds, then "waited" and exit 0
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Console = -1;

void Put(int fd, const std::string& text) {
  if (write(fd, text.data(), text.size()) < 0) _exit(90);
}

void OpenConsole() {
  const char* path = std::getenv("QUARRYBOX_CONSOLE");
  if (!path) _exit(91);
  Console = open(path, O_RDWR | O_NOCTTY);
  if (Console < 0) _exit(92);
  termios tio;
  tcgetattr(Console, &tio);
  cfmakeraw(&tio);
  tcsetattr(Console, TCSANOW, &tio);
}

// Reads the terminal's answer to a device-attributes request, up to its final "c".
std::string AskAttributes() {
  Put(Console, "\x1b[c");
  std::string reply;
  char c;
  pollfd p{Console, POLLIN, 0};
  while (poll(&p, 1, 5000) > 0 && read(Console, &c, 1) == 1) {
    if (c == '\x1b') continue;
    reply.push_back(c);
    if (c == 'c') break;
  }
  return reply;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x ", b);
    out += buf;
  }
  return out;
}

int Show(int exitCode) {
  OpenConsole();
  std::string reply = AskAttributes();
  // Blue (curses 4) on red (curses 1), then bright yellow (curses 11) on black.
  Put(Console, "\x1b[12;5H\x1b[36mflash");  // gone with the clear that follows
  Put(Console, "\x1b[H\x1b[2J\x1b[34;41mBlue on red\x1b[0m \x1b[93;40mYellow\x1b[0m");
  Put(Console, "\x1b[2;1H\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 frame");  // the PC's 201 205 187
  Put(Console, "\x1b[3;1Hreply " + reply);
  Put(Console, "\x1b[25;1H\x1b[5;30;47mstatus\x1b[0m\x1b[?25l\x1b[10;20H");
  bool callerLine = isatty(1);
  if (callerLine) Put(1, "\x1b[2J\x1b[H\x1b[0;1;33;44m\xC9\xCD\xBB Caller\x1b[0;37;40m\r\n");
  std::string keys, callerKeys;
  pollfd fds[2] = {{Console, POLLIN, 0}, {0, POLLIN, 0}};
  for (;;) {
    if (poll(fds, callerLine ? 2 : 1, -1) < 0) continue;
    char buf[64];
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(Console, buf, sizeof buf);
      if (n <= 0) return 93;
      keys.append(buf, static_cast<size_t>(n));
      Put(Console, "\x1b[5;1H\x1b[Kkeys " + Hex(keys) + "\x1b[10;20H");
      if (keys.back() == 'q') return exitCode;
    }
    if (callerLine && (fds[1].revents & POLLIN)) {
      ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) return 94;
      callerKeys.append(buf, static_cast<size_t>(n));
      Put(1, "\x1b[3;1Hcaller " + Hex(callerKeys));
      if (callerKeys.back() == 'q') return exitCode;
    }
  }
}

int Wait(int ms) {
  OpenConsole();
  poll(nullptr, 0, ms);
  Put(Console, "waited");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 99;
  if (std::strcmp(argv[1], "show") == 0) return Show(std::atoi(argv[2]));
  if (std::strcmp(argv[1], "wait") == 0) return Wait(std::atoi(argv[2]));
  return 98;
}
