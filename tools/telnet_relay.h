#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A program that speaks to a plain serial line, run behind a telnet connection: its
// standard input and output are a pty, and the bytes between that pty and the socket
// are translated, so the program never sees a telnet command and every 0xFF it sends
// arrives as data.

// The caller's side of the translation: commands (option negotiation, subnegotiation,
// the two-byte commands) are dropped, an escaped 0xFF becomes one data byte and the NUL
// a telnet client sends after a bare CR is dropped.
struct TelnetInput {
  uint8_t State = 0;
};
void DecodeTelnet(TelnetInput& input, const uint8_t* bytes, size_t n, std::string& data);
// The program's side: every 0xFF doubled.
void EncodeTelnet(const uint8_t* bytes, size_t n, std::string& wire);

// Runs argv (argv[0] a host path) on a fresh pty with standard error left as it is and
// relays between the pty and socketFd until the program ends. Returns its exit code
// (128 + the signal for a signal's end); 127 when it could not be started.
int RunBehindTelnet(int socketFd, const std::vector<std::string>& argv);
