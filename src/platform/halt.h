#pragma once
#include <string>
// Program end: the one way out of the door, from any depth.

// The handler runs exactly once, on the first Halt.
void SetExitHandler(void (*handler)());

// Work left half done that must be finished should the program end now (nullptr:
// none). It runs once, before the exit handler; a Halt inside it goes on to the handler.
void SetHaltCleanup(void (*cleanup)());

// A program of the door's other than the door itself: the name its lines on standard
// error begin with ("quarrybox" unless set), and the exit code of a run-time I/O error
// (its DOS error number unless set, 0 restores that).
void SetReportName(const std::string& name);
void SetRunErrorExitCode(int exitCode);

// Runs the cleanup and the exit handler (once), gives the terminal and the lines back,
// writes the reports for standard error, ends the process.
[[noreturn]] void Halt(int exitCode);

// A start-up or fatal error for the host's standard error as well, whatever the local
// screen: one plain UTF-8 line, written once the sysop's terminal has been given back.
// When the last DOS file call failed, its host path and host error are added.
void ReportOnStderr(const std::string& text);

// The run-time I/O error report: "Runtime error N" on the local screen (and on
// standard error with the file and the host's error behind it), then Halt(N) or the
// exit code set for it.
[[noreturn]] void RunError(int dosError);
// The run-time I/O error report for a DOS error the door does not handle itself;
// nothing for DosOk.
void CheckDos(int dosError);
