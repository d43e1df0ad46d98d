// The start of a call and its one exit path.
#include "door/door_start.h"

#include "door/caller_charset.h"
#include "door/caller_info.h"
#include "door/key_input.h"
#include "door/serial/uart.h"
#include "door/startup_report.h"
#include "door/status_line.h"
#include "door/text_fields.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "platform/idle.h"
#include "platform/pc/software_interrupts.h"
#include "platform/pc/serial_ports.h"
#include "platform/signals.h"
#include "term/ansi_emulator.h"
#include "term/door_output.h"
#include "term/term_hooks.h"

StartupState Startup;

namespace {

constexpr uint8_t PlainAttr = 7;
constexpr uint8_t MonochromeMode = 7;
constexpr int DoorWindowRows = 23;
constexpr int HighestIrq = 15;
// Lets the caller read the last screen before the BBS takes the line back.
constexpr unsigned ClosingPauseMs = 2000;

// Asks DOS to set an impossible date. Plain DOS refuses it with FFh in AL; DESQview recognises the
// letters and answers with something else.
bool DesqViewPresent() {
  Registers r;
  r.ax = 0x2B01;
  r.cx = 0x4445;  // "DESQ"
  r.dx = 0x5351;
  Intr(0x21, r);
  return LowByte(r.ax) != 0xFF;
}

// 00h and 80h mean no enhanced mode; 01h and 02h are turned down as well, so a major version of 3
// or 4 passes.
bool WindowsEnhancedPresent() {
  Registers r;
  r.ax = 0x1600;
  Intr(0x2F, r);
  uint8_t al = LowByte(r.ax);
  return al != 0x00 && al != 0x80 && al != 0x01 && al != 0x02;
}

void DosVersion(uint8_t& major, uint8_t& minor) {
  Registers r;
  r.ax = 0x3000;
  Intr(0x21, r);
  major = LowByte(r.ax);
  minor = HighByte(r.ax);
}

// FFh is the usual "installed" answer on this interrupt, so the signature in BX must match too.
bool HostMultitaskerPresent() {
  Registers r;
  r.ax = MakeWord(HostMultitaskerFunction, 0x00);
  Intr(0x2F, r);
  return LowByte(r.ax) == 0xFF && r.bx == HostMultitaskerSignature;
}

uint8_t CurrentVideoMode() {
  Registers r;
  r.ax = 0x0F00;
  Intr(0x10, r);
  return LowByte(r.ax);
}

// A name without a blank comes back whole, as find then gives npos.
std::string FirstWord(const std::string& name) { return name.substr(0, name.find(' ')); }

// The number the second argument gives; 0 when it is not one ("/L" included).
int32_t IrqArgument(const std::string& text) {
  int32_t value = 0;
  return ParseWholeNumber(text, value) ? value : 0;
}

void NoteStartTime() {
  DosTime now = GetTime();
  CallerInfo.StartTime = {now.Hour, now.Minute, now.Second, now.Hundredths};
  CallerInfo.StartSecond = MonotonicSeconds();
}

// The whole screen is cleared before the window shrinks to 23 rows, which keeps the door's
// scrolling off the rows below.
void PrepareLocalScreen() {
  Emulator.CurrentAttr = PlainAttr;
  SetTextWindow(1, 1, ScreenCols, ScreenRows);
  ClearWindow(PlainAttr);
  SetTextWindow(1, 1, ScreenCols, DoorWindowRows);
  DrawStatusLine(true);
}

}  // namespace

void ResetStartup() { Startup = StartupState{}; }

// The first match wins. OS/2 shows itself by a DOS major version of 20 or more: 20.00 gives
// Os2Version20, 20.10 and 20.30 give Os2Version21.
int16_t DetectMultitasker() {
  if (DesqViewPresent()) return DesqView;
  if (WindowsEnhancedPresent()) return WindowsEnhanced;
  uint8_t major = 0, minor = 0;
  DosVersion(major, minor);
  if (major >= 20) return minor < 10 ? Os2Version20 : Os2Version21;
  if (HostMultitaskerPresent()) return HostMultitasker;
  return NoMultitasker;
}

// The hooks read CallerInfo each time they run, so they can be set before the drop file has filled
// it.
void ConnectTerm() {
  SetTermHooks({
      .AnsiOn = [] { return CallerInfo.AnsiEnabled; },
      .RemoteCall = [] { return CallerInfo.BaudRate != 0; },
      .RefreshStatusLine = [] { DrawStatusLine(false); },
      .NextKey = DoorGetKey,
  });
}

void DoorStart(const std::vector<std::string>& args) {
  ConnectTerm();
  Startup.CommandLine = args;
  Startup.Multitasker = DetectMultitasker();
  // The handler is in place before the configuration is read, the first step here that can stop
  // with a report.
  SetExitHandler(DoorExitHandler);
  CatchStopSignals();
  SetHangupStop(StopOnLostCarrier);
  if (CurrentVideoMode() == MonochromeMode) Startup.VideoSegment = 0xB000;
  ReadDoorConfig();
  CallerInfo.FirstName = FirstWord(CallerInfo.UserName);
  // The same argument carries "/L" or an IRQ number. "/L" gives 0, which leaves the port's IRQ
  // alone; "5" sets 5, and "16" stops the start.
  if (Startup.CommandLine.size() > 2) {
    int32_t irq = IrqArgument(Startup.CommandLine[2]);
    if (irq < 0 || irq > HighestIrq) StopWithReport("\xFE ERROR: Invalid Nonstandard IRQ!");
    CallerInfo.IrqNumber = static_cast<int16_t>(irq);
  }
  if (CallerInfo.IrqNumber != 0) SetComIrq(CallerInfo.ComPort, CallerInfo.IrqNumber);
  SetRemoteOutput(SendToCaller);
  OpenPort(CallerInfo.ComPort);
  SerialPort.HoldWatch = WatchQuitKey;
  AddWaitStep(WatchCarrier);
  // A locked rate wins over the caller's: locked at 38400, a 2400 caller still gets a port at
  // 38400. BaudRate itself stays, as 0 there marks a local call.
  int32_t speed = CallerInfo.LockedBaud != 0 ? CallerInfo.LockedBaud : CallerInfo.BaudRate;
  SetLineParams(speed, 8, 0, 1);
  if (!ConsoleBeside(CallerInfo.ComPort))
    StopWithReport("\xFE ERROR: QUARRYBOX_CONSOLE names the caller's line!");
  // Nobody would see a local call without a screen; a local logon has asked already.
  if (CallerInfo.BaudRate == 0 && !LocalLogonRequested()) RequireLocalScreen();
  NoteStartTime();
  PrepareLocalScreen();
  // Comes last because the probe needs an open port at its final speed. Until it has chosen,
  // SendToCaller passes bytes on unchanged.
  ChooseCallerCharset();
}

void DoorExitHandler() {
  HoldStopSignals();
  SerialPort.Closing = true;
  // A hang-up is a lost carrier, and a local call without a local screen has nobody:
  // no one is left to read the last screen.
  bool reader = CallerInfo.BaudRate == 0 ? !ConsoleHeadless() : CarrierPresent();
  if (!HangupReceived() && reader) Delay(ClosingPauseMs);
  // The colour is reset while the port is still open; after ClosePort only the local screen is
  // left to tidy.
  ColorLightGray();
  ClosePort();
  Emulator.CurrentAttr = PlainAttr;
  // Clears from row 24 down, the part kept out of the door's window, and leaves the door's last
  // screen above it standing.
  SetTextWindow(1, DoorWindowRows + 1, ScreenCols, ScreenRows);
  ClearWindow(PlainAttr);
}
