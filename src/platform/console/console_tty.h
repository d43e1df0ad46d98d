#pragma once
#include <string_view>

// The sysop's terminal under the console's renderer. ncurses writes to a descriptor that
// is turned into a memory file once ncurses has started; what it wrote there, and what
// the plain renderer queues, goes on to the terminal without ever blocking, so a
// terminal nobody reads (a stalled one) cannot hold the call up. The terminal's modes
// and size are handled here, on the terminal itself, since ncurses no longer sees it.

// fd: the terminal, just opened; the modes it has now are given back at the end.
void ConsoleTtyStart(int fd);
// ncursesFd: the descriptor ncurses writes to. From now on its output is collected, and
// the modes ncurses set are the terminal's modes for the door. False when ncurses goes on
// writing to the terminal itself.
bool DivertConsoleOutput(int ncursesFd);
// Drops what ncurses wrote since its output was last collected: it never reaches the
// terminal.
void DropConsoleOutput();
// Without ncurses: raw modes of our own are the door's.
void UseRawModes();
// Bytes for the terminal, after what is waiting already.
void QueueConsoleOutput(std::string_view bytes);

// What ncurses wrote goes on to the terminal as far as the terminal takes it now.
void SendConsoleOutput();
// The terminal has not taken all of it yet: the renderer draws nothing new meanwhile.
bool ConsoleOutputWaiting();
// True once after output had to wait and the terminal has since taken it all: the
// renderer repaints in full.
bool ConsoleOutputResumed();

// Gives the terminal back for good, in the modes it came with (after ncurses' own end).
// Waiting output gets a short while to go out first.
void ConsoleTtyStop();

// The terminal's size as it reports it now; false when it reports none.
bool ConsoleTtySize(int& rows, int& cols);
// The terminal itself, for an outside program's standard handles; -1 when there is none.
int ConsoleTtyFd();
// A resize comes as SIGWINCH: the terminal is the one the door's session controls, with
// the door in the foreground. Any other terminal has to be asked.
bool ConsoleTtySignalsResize();
