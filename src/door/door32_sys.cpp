// DOOR32.SYS, the drop file of current BBS software: the comm type on line 1 says how
// the caller is connected.
#include "door/drop_files_internal.h"
#include "platform/pc/serial_ports.h"
#include "util/text_helpers.h"

namespace {

enum CommType : int32_t { CommLocal = 0, CommSerial = 1, CommTelnet = 2 };

// Modems report no speed for a connection they did not make, and a socket has none; the
// port still needs one.
constexpr int32_t DefaultRemoteBaud = 38400;
// The telnet caller comes in on COM1, whatever the file's port line says.
constexpr int16_t TelnetComPort = 1;

std::string ReadDoor32SysLines(FieldFile& f, CallerInfoRecord& info) {
  int32_t commType = 0, port = 0, baud = 0, emulation = 0;
  ReadNumberField(f, commType);
  ReadNumberField(f, port);
  ReadNumberField(f, baud);
  SkipLines(f, 2);
  ReadTextField(f, info.UserName);
  ReadTextField(f, info.Alias);
  ReadNumberField(f, info.SecurityLevel);
  ReadNumberField(f, info.TimeLeft);
  ReadNumberField(f, emulation);
  info.AnsiEnabled = emulation >= 1;
  ReadNumberField(f, info.NodeNumber);
  switch (commType) {
    case CommLocal:
      info.ComPort = 0;
      info.BaudRate = 0;
      return "";
    case CommSerial:
      info.ComPort = ClampTo16(port);
      info.BaudRate = baud != 0 ? baud : DefaultRemoteBaud;
      return "";
    case CommTelnet:
      info.ComPort = TelnetComPort;
      info.BaudRate = baud != 0 ? baud : DefaultRemoteBaud;
      // A file that failed to read is reported as such, without taking the socket.
      if (f.Error == 0 && !BindComToSocket(TelnetComPort, port))
        return "\xFE ERROR: DOOR32.SYS socket handle " + NumberToText(port) +
               " is not an open socket!";
      return "";
    default:
      return "\xFE ERROR: Unknown comm type " + NumberToText(commType) + " in DOOR32.SYS!";
  }
}

}  // namespace

const TextDropFormat Door32SysFormat = {
    "door32.sys", "door32.sys", "DOOR32.SYS", "DOOR32.SYS!",
    "\xFE ERROR reading from file: ", "DOOR32.SYS!", ReadDoor32SysLines};
