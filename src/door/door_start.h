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

extern int16_t Multitasker;
extern uint16_t VideoSegment;

// The command line as the door was started: program name first.
extern std::vector<std::string> CommandLine;

// Hands the terminal layer what it asks of the call: whether the caller takes ANSI,
// whether there is a line to send on, the status line and the key wait. DoorStart does
// it first.
void ConnectTerm();
void DoorStart(const std::vector<std::string>& args);
void ReadDoorConfig();
int16_t DetectMultitasker();
void DoorExitHandler();
