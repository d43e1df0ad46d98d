#pragma once

// The host lines behind the four serial ports (port 1..4 for COM1..COM4). A port's
// line opens, from QUARRYBOX_COMn, when the door first touches the UART's registers.

// Writes out everything the door has sent (before an outside program starts, at the
// end). Waits for a slow caller, but gives up on one that takes nothing for 10 s.
void FlushLines();

// Flushes and gives every line back: host modes restored, DTR as the door left it, so
// the BBS keeps a call the door did not hang up. Halt does this.
void CloseLines();

// A blocking host descriptor on the port's line, for an outside program that takes
// the line over (flush first); -1 when the port has no line or the caller is gone.
int ComLineFd(int port);

// Whether the port's line speaks telnet, which that program must speak on it too.
bool ComLineSpeaksTelnet(int port);

// After that program: the line's raw modes, speed and format again.
void ResumeLines();

// Puts a telnet socket behind the port (the socket handle of a DOOR32.SYS), in place
// of whatever line it had; false, and nothing changed, when fd is not a socket.
bool BindComToSocket(int port, int fd);

// The interrupt line the port's card is jumpered to: 4 for COM1 and COM3, 3 for COM2
// and COM4 unless set here.
void SetComIrq(int port, int irq);

// Tests: the PC as at power-on, every line given back, settings read again.
void ResetPcHardware();
