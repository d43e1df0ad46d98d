#include "platform/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

// A controlling terminal is the sysop's screen. Whether it is also the caller's line
// is for the console to sort out once the call's line is known.
std::string DefaultConsole() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "none";
  close(fd);
  return "tty";
}

// "/srv/c/" and "/srv/c" are the same drive; the root stays "/".
std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

PlatformSettings LoadSettings() {
  PlatformSettings s;
  for (int i = 0; i < 4; ++i) {
    std::string name = "QUARRYBOX_COM" + std::to_string(i + 1);
    s.Com[i] = EnvOr(name.c_str(), "stdio");
  }
  const char* console = std::getenv("QUARRYBOX_CONSOLE");
  s.ConsoleSet = console && *console;
  s.Console = s.ConsoleSet ? std::string(console) : DefaultConsole();
  s.DriveC = WithoutTrailingSlash(EnvOr("QUARRYBOX_DRIVE_C", "/"));
  s.CallerCharset = EnvOr("QUARRYBOX_CALLER_CHARSET", "auto");
  return s;
}

// Beside LoadSettings, so that a setting read there is told here too.
const SettingHelp Help[] = {
    {"QUARRYBOX_COM1 .. QUARRYBOX_COM4",
     "the host line behind COMn: a device path, \"stdio\", \"fd:N\" (an inherited "
     "descriptor), \"tcp:HOST:PORT\" (a connection the door makes, raw bytes) or "
     "\"telnet:HOST:PORT\" (the same, the door speaking telnet); PORT may be \"argN\", "
     "the door's command-line argument N (3 or later)",
     "stdio"},
    {"QUARRYBOX_CONSOLE",
     "the sysop's screen: \"tty\", a device path, or \"none\"; never the caller's line",
     "tty when there is a controlling terminal that is not the caller's line, else none"},
    {"QUARRYBOX_DRIVE_C", "the host directory that drive C: stands for", "/"},
    {"QUARRYBOX_CALLER_CHARSET",
     "the caller's terminal: \"auto\" (asked at the start of a call with ANSI), \"cp437\" or "
     "\"utf8\"",
     "auto"},
};

PlatformSettings& StoredSettings() {
  static PlatformSettings settings = LoadSettings();
  return settings;
}

}  // namespace

std::span<const SettingHelp> SettingsHelp() { return Help; }

const PlatformSettings& PlatformConfig() { return StoredSettings(); }

void ReloadPlatformConfig() { StoredSettings() = LoadSettings(); }
