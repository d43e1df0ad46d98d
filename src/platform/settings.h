#pragma once
#include <span>
#include <string>

// The platform's own settings, from the QUARRYBOX_* environment variables, read once.
struct PlatformSettings {
  std::string Com[4];    // host line behind COM1..COM4: a device path, "stdio", "fd:N",
                         // "tcp:HOST:PORT" or "telnet:HOST:PORT"
  std::string Console;   // "tty", a device path, or "none"
  bool ConsoleSet = false;  // QUARRYBOX_CONSOLE named it (else the default)
  std::string DriveC;    // host directory that drive C: stands for
  std::string CallerCharset;  // the caller's terminal: "auto", "cp437" or "utf8"
};

const PlatformSettings& PlatformConfig();

// Each setting as the program's usage tells it: the variable, what it takes, its default.
struct SettingHelp {
  const char* Name;
  const char* Meaning;
  const char* Default;
};
std::span<const SettingHelp> SettingsHelp();

// Reads the environment again (tests that change the variables).
void ReloadPlatformConfig();
