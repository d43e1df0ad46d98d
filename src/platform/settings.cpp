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
  return s;
}

PlatformSettings& StoredSettings() {
  static PlatformSettings settings = LoadSettings();
  return settings;
}

}  // namespace

const PlatformSettings& PlatformConfig() { return StoredSettings(); }

void ReloadPlatformConfig() { StoredSettings() = LoadSettings(); }
