#include "door/call_end.h"

#include <string>

#include "door/activity_log.h"
#include "door/call_state.h"
#include "term/door_output.h"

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

void EndCall() {
  LogActivity(LogSeparator());
  LogActivity("");
  ShowClosingScreen();
  if (Call.KillLogPending) DeleteActivityLog();
}
