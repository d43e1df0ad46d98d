// A connected TCP socket speaking telnet, inherited from the BBS (fd:N, DOOR32.SYS);
// taking a socket and hanging it up serve the door's own connections too. The carrier
// is the connection being open.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/line/line.h"

namespace {

size_t Receive(Line& line, uint8_t* bytes, size_t max) {
  uint8_t raw[256];
  size_t n = ReadDescriptor(line, raw, std::min(max, sizeof raw));
  return TelnetDecode(line.Telnet, raw, n, bytes, line.Out);
}

void Queue(Line& line, uint8_t byte) { TelnetEncode(line.Telnet, byte, line.Out); }

constexpr LineOps SocketOps = {Receive, Queue, ProgramNothing, ShutDownOnDtrDrop,
                               CarrierWhileOpen};

}  // namespace

// shutdown() ends the connection even while the BBS still holds the socket.
void ShutDownOnDtrDrop(Line& line, bool dtr, bool) {
  if (dtr || !line.DtrUp || line.Gone) return;
  shutdown(line.InFd, SHUT_RDWR);
  line.DtrUp = false;
  line.Gone = true;
}

void TakeSocket(Line& line, int fd) {
  line.InFd = line.OutFd = line.ChildFd = fd;
  line.BaseIn = line.BaseOut = fd;
  line.OutIsSocket = true;
  int one = 1;
  // Keys echo one at a time; Nagle would hold each echo for the caller's ACK.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool OpenSocketLine(Line& line, int fd) {
  line.Ops = &SocketOps;
  line.SpeaksTelnet = true;
  TakeSocket(line, fd);
  TelnetStart(line.Telnet, line.Out);
  return true;
}
