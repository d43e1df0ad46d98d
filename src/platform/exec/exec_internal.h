#pragma once
#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Between program start and the wait for its end.

// A program's standard error passed through the door: shown on the sysop's terminal as
// it comes (what the terminal cannot take at once is dropped, never waited for), its
// end kept for the report of a failed run.
struct ErrorPassage {
  int ReadFd = -1;
  int EchoFd = -1;
  std::string Tail;
};
// The pipe's write end for the program, or -1; echoFd is the sysop's terminal or -1.
int OpenErrorPassage(ErrorPassage& passage, int echoFd);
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
};

// Waits for the child's end and returns its wait status. The signal mask is waitMask
// while blocked, so that a stop signal wakes the wait. A hang-up (SIGHUP, the caller's
// line closed, the port's carrier gone) or a stop request ends the child's process
// group: SIGHUP first, SIGKILL after a grace period.
int WaitForChild(pid_t pid, const ChildWatch& watch, const sigset_t& waitMask);
