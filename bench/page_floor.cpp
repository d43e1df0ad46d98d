// The floor of the door's CPU per file-list page: only the calls a page cannot do
// without, on the lines set up as the door sets them up. The caller's line is standard
// input and output, the sysop's console the terminal QUARRYBOX_CONSOLE names. For each
// screen of the script (the bytes the door wrote, recorded by bench/remote_call.py) it
// waits for the caller's key, writes the echo to the caller and its mirror to the
// console, waits out the pause after a menu answer, then writes the screen to the
// caller in one write and its frame to the console in another.
//
// Script: for each screen, four little-endian 32-bit lengths (echo, console echo,
// screen, console screen) and their bytes. Usage: page_floor SCRIPT PAUSE_MS
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Screen {
  std::string Echo, ConsoleEcho, Text, ConsoleText;
};

bool ReadPart(const std::string& script, size_t& at, uint32_t length, std::string& part) {
  if (script.size() - at < length) return false;
  part.assign(script, at, length);
  at += length;
  return true;
}

std::vector<Screen> ReadScript(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Screen> screens;
  size_t at = 0;
  while (script.size() - at >= 16) {
    uint32_t lengths[4];
    for (int i = 0; i < 4; ++i, at += 4)
      lengths[i] = static_cast<uint8_t>(script[at]) | static_cast<uint8_t>(script[at + 1]) << 8 |
                   static_cast<uint8_t>(script[at + 2]) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(script[at + 3])) << 24;
    Screen s;
    if (!ReadPart(script, at, lengths[0], s.Echo) ||
        !ReadPart(script, at, lengths[1], s.ConsoleEcho) ||
        !ReadPart(script, at, lengths[2], s.Text) ||
        !ReadPart(script, at, lengths[3], s.ConsoleText))
      break;
    screens.push_back(std::move(s));
  }
  return screens;
}

void MakeRaw(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return;
  cfmakeraw(&modes);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &modes);
}

void WriteAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, -1);
    } else if (n < 0 && errno != EINTR) {
      std::exit(1);
    }
  }
}

// True when the caller's key has come; false at the timeout.
bool WaitForKey(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int n;
  while ((n = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  if (n > 0 && (p.revents & (POLLHUP | POLLERR))) std::exit(0);
  return n > 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* console = std::getenv("QUARRYBOX_CONSOLE");
  if (argc < 3 || console == nullptr) {
    std::fprintf(stderr, "usage: QUARRYBOX_CONSOLE=TTY page_floor SCRIPT PAUSE_MS\n");
    return 2;
  }
  std::vector<Screen> screens = ReadScript(argv[1]);
  int pauseMs = std::atoi(argv[2]);
  int screen = open(console, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (screen < 0) return 1;
  MakeRaw(screen);
  MakeRaw(0);
  char key[16];
  for (const Screen& s : screens) {
    WaitForKey(0, -1);
    if (read(0, key, sizeof key) <= 0) return 0;
    WriteAll(1, s.Echo);
    WriteAll(screen, s.ConsoleEcho);
    WaitForKey(0, pauseMs);
    WriteAll(1, s.Text);
    WriteAll(screen, s.ConsoleText);
  }
  // Further keys are read until the caller hangs up, as a door at its menu would.
  while (WaitForKey(0, -1) && read(0, key, sizeof key) > 0) {
  }
  return 0;
}
