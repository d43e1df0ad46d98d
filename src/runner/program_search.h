#pragma once
#include <string>

// The program search of the DOS command interpreter, but for the current directory: a
// bare name is looked for on PATH only.

enum ProgramKind { KindNotFound = 0, KindProgram = 1, KindBatch = 2, KindInterpreter = 3 };

// ParseProgramName's errors; FindProgram's also. 200h minus one of them is the failure.
enum NameError {
  NameInvalidDrive = -1,
  NameInvalidPath = -2,
  NameInvalid = -3,  // wildcards, no file name, a name of dots and more
  NameInvalidDriveLetter = -4,
  NamePathTooLong = -5,
  NameDriveNotReady = -6,
  NameNoInterpreter = -7,
};

struct ProgramName {
  char Drive = 'C';
  std::string Directory;  // absolute, from the root, ending in "\"
  std::string Name;       // up to the first "."
  std::string Extension;  // the rest, with its "."
  std::string FullPath;   // drive, ":", directory, name, extension
  bool Wildcard = false;
  bool HasExtension = false;
  bool HasFileName = false;
  bool HasDirectory = false;
  bool HasDrive = false;
  bool Exists = false;  // a file (not a directory) of that full path
};

// 0, or a NameError. Host names are kept whole: no 8.3 cut.
int ParseProgramName(const std::string& text, ProgramName& parts);

// A ProgramKind or a NameError; on success name becomes the full path found.
int FindProgram(std::string& name);

// The path as it is (an executable file), then with .COM, .EXE and .BAT.
int TryExtensions(std::string& path);

// Sets Runner.ComspecPath and Runner.ComspecArgs from COMSPEC, once.
void ResolveComspec();
