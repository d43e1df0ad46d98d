// The door's main flow: from the call's preparation to the closing screen.
#include "main/program.h"

#include "caller/send_files.h"
#include "catalogue/busy_lock.h"
#include "catalogue/caller_marks.h"
#include "catalogue/records.h"
#include "door/activity_log.h"
#include "door/call_end.h"
#include "door/call_state.h"
#include "door/caller_info.h"
#include "door/copy_progress.h"
#include "door/door_start.h"
#include "main/screens.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "sysop/sysop_settings.h"
#include "term/door_output.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

const char* const StartDirectories[] = {"data", "files", "devi2zir"};
const char* const CompanionFiles[] = {"devi2zir.doc", "devi2zir.exe", "wwiv.txt"};

void LogEntry() {
  LogActivity(LogSeparator());
  LogActivity(CutText(DateTimeStamp() + " :  " + CallerInfo.UserName +
                      " entered QuarryBOX on node # " + NumberToText(CallerInfo.NodeNumber)));
  LogActivity(LogSeparator());
}

bool ClearFlag(FileEntry& entry) {
  if (!entry.Marked) return false;
  entry.Marked = false;
  return true;
}

// Flags left by an earlier call, one cut off for instance. On a board of several nodes
// this clears the flags of calls still going on elsewhere too; each of those goes by its
// own list of marks, never by the flags.
void ClearLeftoverMarks() {
  ForEachFileEntry([](const FileEntry& entry) {
    if (entry.Marked) UpdateFileEntry(entry.RecordNo, ClearFlag);
    return true;
  });
}

// Another node holds the busy flag: the caller sees why nothing happens for a while.
void ShowBusyWait(const std::string& dataFileName) {
  DoorNewLine();
  ColorRed();
  DoorWriteLn("Waiting to access " + dataFileName);
}

}  // namespace

void ConnectBusyNotice() { SetBusyNotice(ShowBusyWait); }

void MainFlow() {
  ConnectBusyNotice();
  // Ctrl-Break has no meaning on this console, so there is no check to switch off.
  Call.KillLogPending = false;
  Call.SysopAccess = false;
  CallerInfo.ProgramTitle = std::string(ProgramName) + " " + ProgramVersion;
  PrepareDirectories();
  UnlockStaleBusy();  // a flag left by a node that died while holding it
  ShowLogo();
  PrepareCall();
  LogEntry();
  MainMenu();
  EndCall();
  Halt(0);
}

void PrepareDirectories() {
  for (const char* directory : StartDirectories) {
    if (!DirExists(directory)) (void)DosMakeDir(directory);  // a failure shows at the copy
  }
  // What a door that ended in the middle of a transfer left for this node.
  RemoveStaging();
  for (const char* file : CompanionFiles) {
    if (!FileExists(file)) continue;
    // A copy that could not be completed, or an erase that failed, leaves the file where
    // it is, for the next start.
    if (CopyFileWithProgress(file, "devi2zir")) (void)DosErase(file);
  }
}

void PrepareCall() {
  EnsureCatalogue();
  if (!EnsureSettings()) ReportUnsoundSettings();
  ResetMarks({});
  ForgetCallerMarks();
  CountFileEntries();
  ClearLeftoverMarks();
  // The person at the door's own keyboard is the sysop, whatever level the settings ask.
  if (CallerInfo.SecurityLevel >= Records.Settings.SysopSecLevel || LocalLogonRequested())
    Call.SysopAccess = true;
  Call.CurrentProtocol = 'z';
}
