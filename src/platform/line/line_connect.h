#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Line;

// A connection the door makes itself, to the port some BBS software opens for the call
// and passes in the door's arguments.
struct ConnectTarget {
  std::string Host;
  uint16_t Port = 0;
  bool Telnet = false;  // the door speaks telnet on it; else raw bytes (the BBS does)
};

// Whether the setting names such a connection: "tcp:..." or "telnet:...".
bool IsConnectSetting(const std::string& setting);
// "tcp:HOST:PORT" or "telnet:HOST:PORT"; HOST may be a bracketed IPv6 address, PORT may
// be "argN", the door's command-line argument N (3 or later: the first two have their
// own meaning), args holding the program name first. False, and why, when it is not.
bool ParseConnectSetting(const std::string& setting, const std::vector<std::string>& args,
                         ConnectTarget& target, std::string& why);
// Connects where the setting says, its "argN" taken from the door's own command line,
// and makes the connection the line; the line owns the socket and closes it at the end.
// False, and why in line.Failure, when no connection could be made.
bool OpenConnectLine(Line& line, const std::string& setting);
