#pragma once
#include <string>
#include <string_view>
#include <vector>

// DOS EXEC and the environment. The host runs a child beside the door, so nothing of
// the door's memory has to move; what a DOS program would see is kept: its standard
// handles, the auxiliary device, the redirections and its termination type.

// The DOS view of the environment, read from the host at every call. PATH: the door's
// program directory, then the host's PATH entries, as ";"-separated DOS paths on drive
// C: (entries that lie outside drive C cannot be named and are left out). COMSPEC: the
// host's, else the door's own command.com in its program directory. Any other name:
// the host's value.
std::string GetEnv(const std::string& name);

// The directory of the door's outside programs as a DOS path ("C:\USR\LIBEXEC\QUARRYBOX"):
// the installed one beside the door's bin/, else (a build tree) the running executable's
// own; empty when it lies outside drive C.
std::string ProgramDirectory();

// The DOS form of a host path, absolute or relative; false for an absolute path
// outside drive C.
bool HostToDosPath(const std::string& hostPath, std::string& dosPath);

// Only drive C exists.
char DosCurrentDrive();
// The drive's current directory ("C:\BBS\DOOR"); ErrInvalidDrive for a drive that does
// not exist or a host directory outside drive C.
[[nodiscard]] int DosGetCurrentDir(char drive, std::string& directory);

// An existing entry that the host would run (a file with execute permission).
bool DosIsExecutable(const std::string& dosPath);
// More than the host takes: a component beyond its name limit or a path beyond its
// path limit.
bool DosPathTooLongForHost(const std::string& dosPath);

struct DosExecRequest {
  std::string Program;  // full DOS path of the program file
  std::string Tail;     // the command tail: split at blanks and tabs into the arguments
  // Redirection targets, DOS names; empty: not redirected. A leading ">" on an output
  // target appends.
  std::string Input;
  std::string Output;
  std::string Error;
  int AuxPort = 0;  // COM port (1..4) whose line is handle 3; any other: the null device
  // The sysop works in it (the shell): it has the whole terminal, standard error
  // included, rather than the local window.
  bool Interactive = false;
};

enum DosExecOutcome { ExecRan, ExecRedirectionFailed, ExecFailed };

struct DosExecResult {
  DosExecOutcome Outcome = ExecFailed;
  int DosError = 0;         // for the two failures
  int TerminationType = 0;  // 0 normal end, 1 Ctrl-Break (SIGINT), 2 another signal
  int ExitCode = 0;         // 8 bits; 128 + the signal for a signal's end
  // The last lines the program wrote on standard error (when it was not redirected and
  // the program not interactive), for the report of a run that failed.
  std::vector<std::string> ErrorLines;
};

// Where what an outside program writes on its console goes, as it comes (line ends as
// CR LF): the layer above draws it in the local window, under the status rows, as DOS
// programs wrote to the screen. Unset, it is dropped.
void SetProgramOutput(void (*show)(std::string_view bytes));

// Runs the program and waits for its end. The child gets handles 0 to 4 only: 0 and 1
// a console of its own (a pty, its controlling terminal in a session of its own) whose
// output goes to the local window and whose keys are the sysop's (handle 0 is the null
// device when headless), 2 a pipe through the door to the same window, 3 the caller's
// line, 4 the null device, with the redirections over them. The shell (Interactive)
// has 0 to 2 on a pty that is relayed to the whole sysop's terminal. Everything queued
// for the caller is written out first. A hang-up of the caller's line or a stop request
// meanwhile ends the child's process group; the door acts on them at its next wait.
DosExecResult DosExec(const DosExecRequest& request);
