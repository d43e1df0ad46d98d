#pragma once
#include <string>

// A TCP port on the loopback that takes one connection, as a BBS opens one for a call:
// the listening socket, -1 when none could be had; its port number goes into port.
int ListenOnLoopback(std::string& port);
