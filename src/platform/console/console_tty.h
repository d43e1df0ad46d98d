#pragma once
#include <string_view>

// The sysop's terminal under the console's renderer. What the renderer queues goes on
// to the terminal without ever blocking, so a terminal nobody reads (a stalled one)
// cannot hold the call up. The terminal's modes and size are handled here too.

// fd: the terminal, just opened; the modes it has now are given back at the end.
void ConsoleTtyStart(int fd);
// Raw modes of our own are the door's.
void UseRawModes();
// Bytes for the terminal, after what is waiting already.
void QueueConsoleOutput(std::string_view bytes);

// What is queued goes on to the terminal as far as the terminal takes it now.
void SendConsoleOutput();
// The terminal has not taken all of it yet: the renderer draws nothing new meanwhile.
bool ConsoleOutputWaiting();
// True once after output had to wait and the terminal has since taken it all: the
// renderer repaints in full.
bool ConsoleOutputResumed();

// Gives the terminal back for good, in the modes it came with.
// Waiting output gets a short while to go out first.
void ConsoleTtyStop();

// The terminal's size as it reports it now; false when it reports none.
bool ConsoleTtySize(int& rows, int& cols);
// The terminal itself, for an outside program's standard handles; -1 when there is none.
int ConsoleTtyFd();
// A resize comes as SIGWINCH: the terminal is the one the door's session controls, with
// the door in the foreground. Any other terminal has to be asked.
bool ConsoleTtySignalsResize();
