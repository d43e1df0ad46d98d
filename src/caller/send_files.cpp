// The download itself. A transfer counts as done only when the driver says so (exit
// code 0); a staging that could not be completed sends nothing.
#include "caller/send_files.h"

#include "caller/download_basket.h"
#include "caller/transfer_guard.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/records.h"
#include "door/activity_log.h"
#include "door/call_end.h"
#include "door/call_state.h"
#include "door/caller_info.h"
#include "door/copy_progress.h"
#include "door/serial/uart.h"
#include "door/status_line.h"
#include "platform/clock.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "runner/runner.h"
#include "term/door_output.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

using LogLines = std::vector<std::string>;

// Whether every marked file reached the staging directory.
struct StagingState {
  bool Complete = false;
};
StagingState Staging;

std::string NodeDirName() { return "node" + NumberToText(CallerInfo.NodeNumber); }
std::string StagingDir() { return "files\\" + NodeDirName(); }

// " port 2 sz files\node1\*.*": nothing else is added, no speed, no quoting.
std::string DriverArguments(const std::string& command, const std::string& files) {
  return CutText(" port " + NumberToText(CallerInfo.ComPort) + " " + command + " " +
                 StagingDir() + "\\" + files);
}

const std::string& BatchCommand() {
  switch (Call.CurrentProtocol) {
    case 'y': return Records.Settings.YModemCmd;
    case 'g': return Records.Settings.YModemGCmd;
    default: return Records.Settings.ZModemCmd;
  }
}

std::string ProtocolLine() { return "Protocol " + ProtocolName(Call.CurrentProtocol); }

// The marks in use, in file order, read again from the marks file. A mark whose file is
// offline is passed over: it is neither staged, sent nor logged as sent.
std::vector<std::string> MarkedNames() {
  CountMarkEntries();
  std::vector<std::string> names;
  for (int32_t i = 1; i <= Records.MarkCount; ++i) {
    ReadMarkEntry(i, Records.CurrentMark);
    if (!Records.CurrentMark.Deleted && !FileOffline(Records.CurrentMark.FileName))
      names.push_back(Records.CurrentMark.FileName);
  }
  return names;
}

LogLines BatchFailure(const std::vector<std::string>& names) {
  LogLines lines = {"Error in transfer of :"};
  for (const std::string& name : names) lines.push_back(std::string(23, ' ') + name);
  lines.push_back(ProtocolLine());
  return lines;
}

LogLines BatchSuccess(const std::vector<std::string>& names) {
  LogLines lines = {"Successful transfer", "Downloaded : "};
  for (const std::string& name : names) lines.push_back(std::string(13, ' ') + name);
  lines.push_back(ProtocolLine());
  return lines;
}

// The XModem files from the first-th on (one run and two log lines each).
LogLines XModemFailure(const std::vector<std::string>& names, size_t first) {
  LogLines lines;
  for (size_t i = first; i < names.size(); ++i) {
    lines.push_back(CutText("Error in transfer of " + names[i]));
    lines.push_back("Protocol XModem");
  }
  return lines;
}

LogLines Failure(const std::vector<std::string>& names) {
  return Call.CurrentProtocol == 'x' ? XModemFailure(names, 0) : BatchFailure(names);
}

void Log(const LogLines& lines) {
  for (const std::string& line : lines) LogActivity(line);
}

void Announce(const std::string& text) {
  ColorWhite();
  DoorNewLines(2);
  DoorWriteLn(text);
}

// The verdict stands four lines below whatever the driver left on the screens. It is
// logged before the wait, so that a call that ends during the wait has it on record;
// unlogged is then what is left to log should it end. During the wait the last of the
// receiver's bytes arrive; they go with it.
void Verdict(bool failed, unsigned successWaitMs, const LogLines& lines,
             LogLines unlogged = {}) {
  DoorNewLines(4);
  ColorRed();
  DoorWriteLn(failed ? "Error on Transfer!" : "Transfer Successful!");
  Log(lines);
  SetUnloggedFailure(std::move(unlogged));
  if (!failed) ClearMarks();
  Delay(failed ? 1500 : successWaitMs);
  DropTransferLeftovers();
}

void SendOneByXModem(const std::vector<std::string>& names, size_t index) {
  const std::string& fileName = names[index];
  SetUnloggedFailure(XModemFailure(names, index));
  Announce(CutText("Sending " + fileName + ", prepare for download"));
  bool failed = RunProgram(Records.Settings.DriverName,
                           DriverArguments(Records.Settings.XModemCmd, fileName));
  // Only the catalogue's flags go after a success; the marks file still lists the files
  // yet to send.
  Verdict(failed, 1000,
          {CutText((failed ? "Error in transfer of " : "Downloaded ") + fileName),
           "Protocol XModem"},
          XModemFailure(names, index + 1));
}

void SendBatch(const std::vector<std::string>& names) {
  Announce("Sending marked file(s), prepare for download");
  bool failed = RunProgram(Records.Settings.DriverName, DriverArguments(BatchCommand(), "*.*"));
  Verdict(failed, 500, failed ? BatchFailure(names) : BatchSuccess(names));
}

// On a serial call the call ends here as it would from the main menu; the next key
// wait then finds the carrier gone and ends the door.
void LogOff() {
  LogActivity("Logged off after transfer");
  if (CallerInfo.ComPort <= 0) return;
  EndCall();
  HangUp();
}

}  // namespace

void ResetStaging() { Staging = StagingState{}; }

void DropTransferLeftovers() {
  while (CarrierPresent() && CharAvailable()) GetChar();
}

void RemoveStaging() {
  if (!DirExists(StagingDir())) return;
  CheckDos(DosChangeDir("files"));
  RemoveDirTree(NodeDirName());
  CheckDos(DosChangeDir(".."));
}

void CopyMarkedFiles() {
  DoorClearScreenWhite();
  BeginTransfer(StagingDir());
  // What a door that ended in the middle of a transfer left there is not this caller's.
  RemoveStaging();
  (void)DosMakeDir(StagingDir());  // a failure shows at the copy
  std::vector<std::string> names = MarkedNames();
  SetUnloggedFailure(Failure(names));
  ColorGreen();
  DoorWriteLn(" Please hold, copying files to temporary directory...");
  Delay(1000);
  Staging.Complete = true;
  for (const std::string& name : names) {
    CheckDos(DosChangeDir("files"));
    Staging.Complete = CopyFileWithProgress(name, NodeDirName());
    CheckDos(DosChangeDir(".."));
    if (!Staging.Complete) break;
  }
}

void SendMarkedFiles(bool logoff) {
  std::vector<std::string> names = MarkedNames();
  if (!Staging.Complete) {
    Verdict(true, 0, Failure(names));
  } else if (Call.CurrentProtocol == 'x') {
    for (size_t i = 0; i < names.size(); ++i) SendOneByXModem(names, i);
  } else {
    SendBatch(names);
  }
  RedrawStatusLine();  // the driver has written over the local screen
  RemoveStaging();
  EndTransfer();
  if (logoff) LogOff();
}
