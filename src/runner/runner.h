#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Outside programs: found the way the DOS command interpreter finds them, batch files
// run through the interpreter, redirections taken from the argument text. A program
// that cannot be run is shown as one red line on both screens; one that ran and failed
// leaves its own last words and its exit code on the local screen. The caller learns
// whether the program did its work.

struct RedirectionTargets {
  std::string Input;
  std::string Output;  // a leading ">" appends
  std::string Error;
};

struct RunnerState {
  std::string ComspecPath;  // the command interpreter, found once; empty when none
  std::string ComspecArgs;  // options that followed its name in COMSPEC, blank-ended
  RedirectionTargets Redirection;
};
extern RunnerState Runner;

// The high byte names the stage that failed.
enum RunnerFailure : uint16_t {
  FailNoSwapSpace = 0x101,
  FailProgramTooLow = 0x102,
  FailNotFound = 0x200,
  FailInvalidDrive = 0x201,
  FailInvalidPath = 0x202,
  FailInvalidName = 0x203,
  FailInvalidDriveLetter = 0x204,
  FailPathTooLong = 0x205,
  FailDriveNotReady = 0x206,
  FailNoInterpreter = 0x207,
  FailExec = 0x300,  // + the DOS error
  FailMcbMismatch = 0x501,
  FailSwapOut = 0x502,
  FailRedirection = 0x600,  // + the DOS error, or alone for a syntax error
};

// Either the program ran (its termination type and exit code) or a failure code.
struct SpawnResult {
  bool Ran = false;
  int TerminationType = 0;  // 0 normal end, 1 Ctrl-Break, 2 another signal
  int ExitCode = 0;
  uint16_t FailureCode = 0;
  std::vector<std::string> ErrorLines;  // its last lines on standard error
};

// The start-up set-up: no command interpreter known yet; what programs write shows in the
// local window.
void StartRunner();

// True when the program failed: it could not be run, or it ended by a signal or
// Ctrl-Break or with an exit code other than 0 (what it said has been shown). Red is in
// force afterwards either way.
bool RunProgram(const std::string& program, const std::string& arguments);

SpawnResult SpawnProgram(std::string program, std::string arguments);

std::string FailureMessage(uint16_t code);
