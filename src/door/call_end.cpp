/*
 * Closes a call in the log first and on the screen after, with one bright title line between two
 * rules of 50 dashes.
 */
#include "door/call_end.h"

#include <string>

#include "door/activity_log.h"
#include "door/call_state.h"
#include "term/door_output.h"
#include "term/pieces.h"

void ShowClosingScreen() {
  using enum PcColor;
  const std::string rule(1, '\xC4');
  DoorNewLines(2);
  ColorDarkGray();
  DoorWriteLnRepeat(rule, 50);
  WritePieces({{Cyan, std::string(ProgramName) + " "},
               {LightCyan, std::string(ProgramVersion) + " "},
               {Cyan, NoticeLine}});
  DoorNewLine();
  WritePieces({{Cyan, "Compiled "}, {White, ": "}, {LightCyan, BuildDate}});
  DoorNewLine();
  ColorDarkGray();
  DoorWriteLnRepeat(rule, 50);
  DoorNewLines(2);
}

void EndCall() {
  LogActivity(LogSeparator());
  LogActivity("");
  ShowClosingScreen();
  // Deleting comes last, since a LogActivity after it would create the file again.
  if (Call.KillLogPending) DeleteActivityLog();
}
