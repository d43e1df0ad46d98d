#pragma once
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/line/line_telnet.h"
#include "platform/pc/uart16550.h"

// The wire behind a UART: a tty device, the door's standard input and output, a
// telnet socket, or a connection the door makes itself. Each kind is one table of
// procedures, chosen when the line opens. Nothing here blocks but making a connection.

struct Line;

struct LineOps {
  // Takes up to max bytes the caller sent; 0 when none are waiting. A hang-up of any
  // kind sets Gone.
  size_t (*Receive)(Line& line, uint8_t* bytes, size_t max);
  // Appends one byte of door output to Out in the line's own encoding; null for a line
  // that sends the bytes as they are.
  void (*Queue)(Line& line, uint8_t byte);
  // Speed and format as the UART's divisor latch and LCR give them.
  void (*Program)(Line& line, uint16_t divisor, uint8_t lcr);
  // DTR and RTS from the UART, when either changed (DtrUp and RtsUp still hold the old
  // levels). Dropping DTR hangs up.
  void (*SetModemControl)(Line& line, bool dtr, bool rts);
  ModemInputs (*ModemLines)(Line& line);
};

// A terminal the line has put in raw mode, with the modes to give back.
struct TtyModes {
  int Fd = -1;
  termios Saved{};
  termios Current{};
};

struct Line {
  const LineOps* Ops = nullptr;
  int InFd = -1;
  int OutFd = -1;
  int ChildFd = -1;           // blocking, for an outside program that takes the line over
  int BaseIn = -1;            // the descriptors the line was handed (stdio, fd:N)
  int BaseOut = -1;
  bool OutIsSocket = false;   // send() keeps the descriptor itself blocking
  bool OutMayBlock = false;   // no non-blocking descriptor of our own could be had
  bool Gone = false;          // the caller hung up, or we did
  bool DtrUp = false;         // as the UART last drove them
  bool RtsUp = false;
  bool IsStdio = false;
  bool SpeaksTelnet = false;  // an outside program on the line must speak it too
  std::string Failure;        // why the line could not be opened, when errno cannot say
  std::string Out;            // door output the host has not taken yet
  std::vector<int> Owned;     // descriptors the line opened itself
  TtyModes Ttys[2];
  int TtyCount = 0;
  TelnetState Telnet;
  // tty device
  bool HasModemLines = false;
  ModemInputs LastModem;
  int64_t ModemReadAt = -1;
  uint8_t Lcr = 0;
};

// Opens the line a setting names: "stdio", "fd:N", "tcp:HOST:PORT",
// "telnet:HOST:PORT" or a device path.
bool OpenLine(Line& line, const std::string& setting);
bool OpenTtyLine(Line& line, const std::string& path);
bool OpenStdioLine(Line& line, int inFd, int outFd);
// A connected socket speaking telnet.
bool OpenSocketLine(Line& line, int fd);

// Writes from the front of Out without blocking; returns how many bytes went.
size_t SendLine(Line& line);
// Gives the host modes back (a tty keeps DTR up when the door left it up) and closes
// what the line opened. The connection itself stays for the BBS.
void CloseLine(Line& line);
// Sets the line's raw modes again after an outside program had it.
void ReapplyLineModes(Line& line);

// The host's own monotonic clock in microseconds (never the door's fake one): for
// pacing system calls.
int64_t HostMicros();

// Shared by the kinds of line.
size_t ReadDescriptor(Line& line, uint8_t* bytes, size_t max);
// Sets Gone when the host reports the other side hung up, without reading anything.
void NoticeHangUp(Line& line);

// One byte of door output in the line's encoding; a plain line's, the most of them, are
// appended in line.
inline void QueueByte(Line& line, uint8_t byte) {
  if (line.Ops->Queue == nullptr) line.Out.push_back(static_cast<char>(byte));
  else line.Ops->Queue(line, byte);
}

void ProgramNothing(Line& line, uint16_t divisor, uint8_t lcr);
ModemInputs CarrierWhileOpen(Line& line);
// Saves the modes of a terminal descriptor and puts it in raw mode.
void TakeTerminal(Line& line, int fd);
void ApplyTerminal(const TtyModes& tty);
// A descriptor of our own on what fd refers to, non-blocking (the BBS's own stays as it
// is); fd itself when the host cannot give one.
int ReopenNonBlocking(Line& line, int fd, int flags);
void DropDescriptors(Line& line);
// A connected socket as the line's descriptors.
void TakeSocket(Line& line, int fd);
// Dropping DTR ends the connection, whoever else holds the socket.
void ShutDownOnDtrDrop(Line& line, bool dtr, bool rts);
// The saved modes back on every terminal the line took.
void GiveTerminalsBack(Line& line);
