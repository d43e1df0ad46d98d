#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum MultitaskerKind : int16_t {
  NoMultitasker = 0,
  DesqView = 1,
  WindowsEnhanced = 2,
  Os2Version20 = 3,
  Os2Version21 = 4,
  HostMultitasker = 5,  // the host system itself: the idle call gives the slice back
};

// What the start was given and found, set once.
struct StartupState {
  int16_t Multitasker = NoMultitasker;
  uint16_t VideoSegment = 0xB800;
  std::vector<std::string> CommandLine;  // as the door was started: program name first
};
extern StartupState Startup;

// As before the start: no command line, no multitasker, a colour screen.
void ResetStartup();

// Hands the terminal layer what it asks of the call: whether the caller takes ANSI,
// whether there is a line to send on, the status line and the key wait. DoorStart does
// it first.
void ConnectTerm();
void DoorStart(const std::vector<std::string>& args);
void ReadDoorConfig();
// Whether the door was started for the person at its own keyboard ("/L").
bool LocalLogonRequested();
int16_t DetectMultitasker();
void DoorExitHandler();
