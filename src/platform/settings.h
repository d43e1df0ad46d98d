#pragma once
#include <string>

// The platform's own settings, from the QUARRYBOX_* environment variables, read once.
struct PlatformSettings {
  std::string Com[4];    // host line behind COM1..COM4: a device path, "stdio" or "fd:N"
  std::string Console;   // "tty", a device path, or "none"
  bool ConsoleSet = false;  // QUARRYBOX_CONSOLE named it (else the default)
  std::string DriveC;    // host directory that drive C: stands for
};

const PlatformSettings& PlatformConfig();

// Reads the environment again (tests that change the variables).
void ReloadPlatformConfig();
