// Which terminal is the sysop's screen. It must never be the caller's line: under BBS
// software the door's controlling terminal is often the caller's pty, and a sysop's
// screen drawn there would reach the caller.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/console_internal.h"
#include "platform/pc/serial_ports.h"
#include "platform/settings.h"

namespace {

struct ConsoleChoice {
  std::string Path;
  dev_t Device = 0;     // the terminal device, 0 when unknown
  bool Waiting = false;  // it may be the caller's line: nothing shown until ConsoleBeside
};
ConsoleChoice Choice;

dev_t CharacterDevice(const struct stat& st) { return S_ISCHR(st.st_mode) ? st.st_rdev : 0; }

dev_t TerminalAt(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? CharacterDevice(st) : 0;
}

dev_t TerminalOf(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? CharacterDevice(st) : 0;
}

// The process's status line, read in one call as the kernel makes it up whole.
std::string ProcessStatus() {
  int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[4096];
  ssize_t n = read(fd, text, sizeof text);
  close(fd);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// /dev/tty itself tells nothing of the device behind it; the process's status does.
dev_t ControllingTerminal() {
  std::string stat = ProcessStatus();
  size_t name = stat.rfind(')');
  if (name == std::string::npos) return 0;
  // After the name: state, parent, group, session, then the terminal.
  unsigned long tty = 0;
  if (std::sscanf(stat.c_str() + name + 1, " %*s %*d %*d %*d %lu", &tty) != 1 || tty == 0)
    return 0;
  // Major in bits 8..19, minor in bits 0..7 and 20..31.
  return makedev((tty >> 8) & 0xFFF, (tty & 0xFF) | ((tty >> 12) & 0xFFF00));
}

// The terminals a COM line's setting may stand for: "stdio" is standard input and output.
std::vector<dev_t> TerminalsOfSetting(const std::string& setting) {
  if (setting == "stdio") return {TerminalOf(0), TerminalOf(1)};
  if (setting.rfind("fd:", 0) == 0) return {TerminalAt("/proc/self/fd/" + setting.substr(3))};
  return {TerminalAt(setting)};
}

bool SomeLineMayBe(dev_t device) {
  const auto& com = PlatformConfig().Com;
  for (auto setting = std::begin(com); setting != std::end(com); ++setting) {
    // A setting several lines share ("stdio" for all four, unless set) is looked at once.
    if (std::find(std::begin(com), setting, *setting) != setting) continue;
    for (dev_t line : TerminalsOfSetting(*setting))
      if (line == device) return true;
  }
  return false;
}

}  // namespace

void ConsoleStart() {
  const PlatformSettings& s = PlatformConfig();
  if (s.Console.empty() || s.Console == "none") return;
  Choice = ConsoleChoice{};
  Choice.Path = s.Console == "tty" ? "/dev/tty" : s.Console;
  Choice.Device = s.Console == "tty" ? ControllingTerminal() : TerminalAt(Choice.Path);
  Choice.Waiting = Choice.Device != 0 && SomeLineMayBe(Choice.Device);
  if (!Choice.Waiting) StartRenderer(Choice.Path);
}

bool ConsoleBeside(int port) {
  if (!Choice.Waiting) return true;
  Choice.Waiting = false;
  int line = ComLineFd(port);
  if (line < 0 || TerminalOf(line) != Choice.Device) {
    StartRenderer(Choice.Path);
    return true;
  }
  return !PlatformConfig().ConsoleSet;
}
