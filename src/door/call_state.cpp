/*
 * Holds the one Call record the door's parts share, and the fixed texts that MenuTitle joins into
 * a title.
 */
#include "door/call_state.h"

const char* const ProgramName = "QuarryBOX";
const char* const ProgramVersion = "v1.1";
const char* const BuildDate = "07/05/94";
const char* const NoticeLine = "(C) 1994 OakenSOFT Software...";

CallState Call;

void ResetCall() { Call = CallState{}; }

std::string MenuTitle() {
  return std::string(ProgramName) + " " + ProgramVersion + "  " + NoticeLine;
}
