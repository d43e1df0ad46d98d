#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A program that speaks to a serial line, run with its standard input and output on a
// socket pair that is relayed to the caller's line. On a pty or a telnet socket the
// program must not hold the line itself: lrzsz flushes its terminal's queues as it
// ends (which on a pty throws away the last bytes it wrote, ZModem's "OO"), and on
// telnet every 0xFF must be escaped and every command taken out. The program's standard
// error goes on to ours with its status lines thinned out (progress_throttle.h).

// Runs argv (argv[0] a host path) relayed to lineFd, telnet-translated when asked,
// until the program ends and its output has gone out. Returns its exit code (128 + the
// signal for a signal's end); 127 when it could not be started.
int RunRelayed(int lineFd, bool telnet, const std::vector<std::string>& argv);
