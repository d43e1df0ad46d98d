#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// Between program start and the wait for its end.

// A program's console: a pty of its own, which becomes its controlling terminal in a
// session of its own. What the program writes there is drawn in the local window, or,
// for the sysop's shell (Whole), passed on to the whole terminal; the sysop's keys go
// in as typed.
struct ProgramConsole {
  int Master = -1;
  int Slave = -1;          // the program's end; the door's copy closes once it runs
  bool Whole = false;
  bool Writing = false;    // the program's end is still open somewhere
  int KeysFd = -1;         // the sysop's terminal, read for the program's keys; -1: none
  std::string Keys;        // typed, not yet taken by the pty
};
// The pty for a program about to start (whole: the shell's); false when none could be
// had.
bool OpenProgramConsole(ProgramConsole& console, bool whole);
void ProgramStarted(ProgramConsole& console);
void CloseProgramConsole(ProgramConsole& console);
// What the wait polls for it: the pty, and the sysop's terminal (keys, room for output).
void WatchProgramConsole(const ProgramConsole& console, pollfd& program, pollfd& terminal);
void ServeProgramConsole(ProgramConsole& console, const pollfd& program, const pollfd& terminal);
// After the program's end: what it wrote last, shown.
void DrainProgramConsole(ProgramConsole& console);
// Hands bytes a program wrote (lines ended with CR LF) to the local window.
void ShowProgramOutput(std::string_view bytes);

// A program's standard error passed through the door: shown in the local window as it
// comes, its end kept for the report of a failed run.
struct ErrorPassage {
  int ReadFd = -1;
  std::string Tail;
};
// The pipe's write end for the program, or -1.
int OpenErrorPassage(ErrorPassage& passage);
// Takes what is waiting; false once every writer has closed its end.
bool PassErrors(ErrorPassage& passage);
// The last lines of what came (at most lineCount, blank ones left out, plain ASCII).
std::vector<std::string> CloseErrorPassage(ErrorPassage& passage, size_t lineCount);

// The host environment for a child. QUARRYBOX_LINE=telnet tells the door's protocol
// driver that the caller's line (handle 3) speaks telnet; any such entry the door
// inherited is left out.
std::vector<std::string> ChildEnvironment(bool lineSpeaksTelnet);

// What the wait watches besides the child.
struct ChildWatch {
  int LineFd = -1;  // the caller's line, for a hang-up
  int Port = 0;     // its COM port, for a modem's carrier
  ErrorPassage* Errors = nullptr;
  ProgramConsole* Console = nullptr;
};

// Waits for the child's end and returns its wait status. The signal mask is waitMask
// while blocked, so that a stop signal wakes the wait. A hang-up (SIGHUP, the caller's
// line closed, the port's carrier gone) or a stop request ends the child's process
// group: SIGHUP first, SIGKILL after a grace period.
int WaitForChild(pid_t pid, const ChildWatch& watch, const sigset_t& waitMask);
