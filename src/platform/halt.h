#pragma once
// Program end: the one way out of the door, from any depth.

// The handler runs exactly once, on the first Halt.
void SetExitHandler(void (*handler)());

// Runs the exit handler (once), gives the terminal and the lines back, ends the process.
[[noreturn]] void Halt(int exitCode);

// The run-time I/O error report: "Runtime error N" on the local screen, then Halt(N).
[[noreturn]] void RunError(int dosError);
