#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A program that speaks to a serial line, run on the caller's line: holding the line
// itself, or on a socket pair relayed to it, as a socket needs (on telnet every 0xFF
// must be escaped and every command taken out). The program's standard error goes on to
// ours with its status lines thinned out (progress_throttle.h).

// Runs argv (argv[0] a host path) relayed to lineFd, telnet-translated when asked,
// until the program ends and its output has gone out. Returns its exit code (128 + the
// signal for a signal's end); 127 when it could not be started.
int RunRelayed(int lineFd, bool telnet, const std::vector<std::string>& argv);

// Runs argv with its standard input and output on a descriptor of its own of lineFd
// (a pty or a serial port): no copy in between, so that a block and its answer cost no
// more than on the line alone. The line's modes are put back afterwards. On a pty the
// program's flush of its output must be guarded (output_flush_guard.h). Returns as
// RunRelayed.
int RunHoldingLine(int lineFd, const std::vector<std::string>& argv);
