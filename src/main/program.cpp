// The door's main flow: from the call's preparation to the closing screen.
#include "main/program.h"

#include "caller/send_files.h"
#include "catalogue/busy_lock.h"
#include "catalogue/caller_marks.h"
#include "catalogue/records.h"
#include "door/caller_info.h"
#include "door/door_start.h"
#include "main/screens.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "sysop/activity_log.h"
#include "sysop/sysop_settings.h"
#include "term/door_output.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

const char* const ProgramName = "QuarryBOX";
const char* const ProgramVersion = "v1.1";
const char* const BuildDate = "07/05/94";
const char* const NoticeLine = "(C) 1994 OakenSOFT Software...";

bool SysopAccess = false;
char CurrentProtocol = 'z';

namespace {

const char* const StartDirectories[] = {"data", "files", "devi2zir"};
const char* const CompanionFiles[] = {"devi2zir.doc", "devi2zir.exe", "wwiv.txt"};

std::string Separator() { return std::string(78, '\xC4'); }

void LogEntry() {
  LogActivity(Separator());
  LogActivity(CutText(DateTimeStamp() + " :  " + CallerInfo.UserName +
                      " entered QuarryBOX on node # " + NumberToText(CallerInfo.NodeNumber)));
  LogActivity(Separator());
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
  for (int32_t r = 1; r <= FileCount; ++r) {
    ReadFileEntry(r, CurrentEntry);
    if (CurrentEntry.Marked) UpdateFileEntry(r - 1, ClearFlag);
  }
}

}  // namespace

std::string MenuTitle() {
  return std::string(ProgramName) + " " + ProgramVersion + "  " + NoticeLine;
}

bool LocalLogon() { return CommandLine.size() > 2 && UpperText(CommandLine[2]) == "/L"; }

void MainFlow() {
  // Ctrl-Break has no meaning on this console, so there is no check to switch off.
  KillLogPending = false;
  SysopAccess = false;
  CallerInfo.ProgramTitle = std::string(ProgramName) + " " + ProgramVersion;
  PrepareDirectories();
  UnlockBusy();  // a flag left by a node that died while holding it
  ShowLogo();
  PrepareCall();
  LogEntry();
  MainMenu();
  LogActivity(Separator());
  LogActivity("");
  ShowClosingScreen();
  if (KillLogPending) DeleteActivityLog();
  Halt(0);
}

void PrepareDirectories() {
  for (const char* directory : StartDirectories) {
    if (!DirExists(directory)) DosMakeDir(directory);  // a failure shows at the copy
  }
  // What a door that ended in the middle of a transfer left for this node.
  RemoveStaging();
  for (const char* file : CompanionFiles) {
    if (!FileExists(file)) continue;
    // A copy that could not be completed leaves the file where it is, for the next start.
    if (CopyFileWithProgress(file, "devi2zir")) DosErase(file);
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
  if (CallerInfo.SecurityLevel >= Settings.SysopSecLevel || LocalLogon()) SysopAccess = true;
  CurrentProtocol = 'z';
}

void ShowClosingScreen() {
  const std::string rule(1, '\xC4');
  DoorNewLines(2);
  ColorDarkGray();
  DoorWriteLnRepeat(rule, 50);
  ColorCyan();
  DoorWrite(std::string(ProgramName) + " ");
  ColorLightCyan();
  DoorWrite(std::string(ProgramVersion) + " ");
  ColorCyan();
  DoorWriteLn(NoticeLine);
  ColorCyan();
  DoorWrite("Compiled ");
  ColorWhite();
  DoorWrite(": ");
  ColorLightCyan();
  DoorWriteLn(BuildDate);
  ColorDarkGray();
  DoorWriteLnRepeat(rule, 50);
  DoorNewLines(2);
}
