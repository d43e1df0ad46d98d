// The download itself. The driver's own result is not looked at: a driver that ran
// counts as a successful transfer, as it always has for this door.
#include "caller/send_files.h"

#include "caller/download_basket.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/records.h"
#include "door/caller_info.h"
#include "door/serial/uart.h"
#include "door/status_line.h"
#include "main/program.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "runner/runner.h"
#include "sysop/activity_log.h"
#include "term/door_output.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

std::string NodeDirName() { return "node" + NumberToText(CallerInfo.NodeNumber); }
std::string StagingDir() { return "files\\" + NodeDirName(); }

// " port 2 sz files\node1\*.*": nothing else is added, no speed, no quoting.
std::string DriverArguments(const std::string& command, const std::string& files) {
  return CutText(" port " + NumberToText(CallerInfo.ComPort) + " " + command + " " +
                 StagingDir() + "\\" + files);
}

const std::string& BatchCommand() {
  switch (CurrentProtocol) {
    case 'y': return Settings.YModemCmd;
    case 'g': return Settings.YModemGCmd;
    default: return Settings.ZModemCmd;
  }
}

std::string ProtocolLine() { return "Protocol " + ProtocolName(CurrentProtocol); }

// The marks in use, in file order, read again from the marks file. A mark whose file is
// offline is passed over: it is neither staged, sent nor logged as sent.
template <typename Action>
void ForEachMark(Action action) {
  for (int32_t i = 1; i <= MarkCount; ++i) {
    ReadMarkEntry(i, CurrentMark);
    if (!CurrentMark.Deleted && !FileOffline(CurrentMark.FileName))
      action(std::string(CurrentMark.FileName));
  }
}

void Announce(const std::string& text) {
  ColorWhite();
  DoorNewLines(2);
  DoorWriteLn(text);
}

// The verdict stands four lines below whatever the driver left on the screens. During
// its wait the last of the receiver's bytes arrive; they go with the wait.
void Verdict(bool failed, unsigned successWaitMs) {
  DoorNewLines(4);
  ColorRed();
  DoorWriteLn(failed ? "Error on Transfer!" : "Transfer Successful!");
  Delay(failed ? 1500 : successWaitMs);
  DropTransferLeftovers();
}

void SendOneByXModem(const std::string& fileName) {
  Announce(CutText("Sending " + fileName + ", prepare for download"));
  bool failed = RunProgram(Settings.DriverName, DriverArguments(Settings.XModemCmd, fileName));
  Verdict(failed, 1000);
  if (failed) {
    LogActivity(CutText("Error in transfer of " + fileName));
    LogActivity("Protocol XModem");
    return;
  }
  LogActivity(CutText("Downloaded " + fileName));
  LogActivity("Protocol XModem");
  // Only the catalogue's flags go; the marks file still lists the files yet to send.
  ClearMarks();
}

void SendBatch() {
  Announce("Sending marked file(s), prepare for download");
  bool failed = RunProgram(Settings.DriverName, DriverArguments(BatchCommand(), "*.*"));
  Verdict(failed, 500);
  if (failed) {
    LogActivity("Error in transfer of :");
    CountMarkEntries();
    ForEachMark([](const std::string& name) { LogActivity(std::string(23, ' ') + name); });
  } else {
    ClearMarks();
    LogActivity("Successful transfer");
    LogActivity("Downloaded : ");
    ForEachMark([](const std::string& name) { LogActivity(std::string(13, ' ') + name); });
  }
  LogActivity(ProtocolLine());
}

// Whatever is left in it, sent or not, goes with it.
void RemoveStaging() {
  if (!DirExists(StagingDir())) return;
  DosChangeDir("files");
  RemoveDirTree(NodeDirName());
  DosChangeDir("..");
}

// On a serial call the call ends here as it would from the main menu; the next key
// wait then finds the carrier gone and ends the door.
void LogOff() {
  LogActivity("Logged off after transfer");
  if (CallerInfo.ComPort <= 0) return;
  LogActivity(std::string(78, '\xC4'));
  LogActivity("");
  ShowClosingScreen();
  if (KillLogPending) DeleteActivityLog();
  HangUp();
}

}  // namespace

void DropTransferLeftovers() {
  while (CarrierPresent() && CharAvailable()) GetChar();
}

void CopyMarkedFiles() {
  DoorClearScreenWhite();
  if (!FileExists(StagingDir())) DosMakeDir(StagingDir());  // a failure shows at the copy
  CountMarkEntries();
  ColorGreen();
  DoorWriteLn(" Please hold, copying files to temporary directory...");
  Delay(1000);
  ForEachMark([](const std::string& name) {
    DosChangeDir("files");
    CopyFileWithProgress(name, NodeDirName());
    DosChangeDir("..");
  });
}

void SendMarkedFiles(bool logoff) {
  CountMarkEntries();
  if (CurrentProtocol == 'x') {
    ForEachMark(SendOneByXModem);
  } else {
    SendBatch();
  }
  RedrawStatusLine();  // the driver has written over the local screen
  RemoveStaging();
  if (logoff) LogOff();
}
