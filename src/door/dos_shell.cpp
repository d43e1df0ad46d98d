// The drop to DOS. The caller's line stays open meanwhile; what the caller types waits
// on the line and is read at the next key wait. A hang-up or a stop request ends the
// shell, and the door acts on it at that wait.
#include "door/dos_shell.h"

#include <string>

#include "door/caller_info.h"
#include "door/screen_save.h"
#include "platform/console/console.h"
#include "platform/exec/exec.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "term/door_output.h"

namespace {

void RunInterpreter() {
  // COMSPEC may carry options after the interpreter's name (/E:1024); the shell still
  // starts with an empty command line.
  std::string comspec = GetEnv("COMSPEC");
  std::string program = comspec.substr(0, comspec.find(' '));
  if (program.empty()) return;
  DosExecRequest request;
  request.Program = program;
  request.Interactive = true;
  // The caller's line, as DOS gave every program its AUX device; and a caller who
  // hangs up meanwhile ends the shell rather than waiting for the sysop to leave it.
  request.AuxPort = CallerInfo.ComPort;
  // Whether it ran and how it ended changes nothing: the sysop has seen it.
  DosExec(request);
}

}  // namespace

void DosShell() {
  SavedScreen shellScreen;
  KeepScreen(shellScreen);
  ColorYellow();
  DoorWriteLn("");
  DoorWriteLn("Your sysop has dropped to DOS.....");
  std::string directory;
  bool known = DosGetCurrentDir(DosCurrentDrive(), directory) == 0;
  LocalSetColor(PcColor::LightGray, PcColor::Black);
  LocalWrite("\f");
  LocalWrite("Type EXIT to return to the door.....\r\n");
  RunInterpreter();
  if (known)
    CheckDos(DosChangeDir(directory));
  RestoreScreenRect(1, 1, ScreenCols, ScreenRows, shellScreen.Cells);
  GotoXY(shellScreen.Column, shellScreen.Row);
  ResendScreen(shellScreen);
}
