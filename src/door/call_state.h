#pragma once
#include <string>

// The program as it names itself on its screens.
extern const char* const ProgramName;     // "QuarryBOX"
extern const char* const ProgramVersion;  // "v1.1"
extern const char* const BuildDate;       // "07/05/94"
extern const char* const NoticeLine;      // 30 characters

// "QuarryBOX v1.1  " followed by the notice line: the title of the menu screens.
std::string MenuTitle();

// What the main flow decides for the call and the menus and the sending go by.
struct CallState {
  bool SysopAccess = false;     // the caller gets the sysop menu
  char CurrentProtocol = 'z';   // 'z', 'y', 'g' or 'x'
  bool KillLogPending = false;  // the sysop asked for the activity log to go at the end
};
extern CallState Call;

// As a call starts: no sysop menu, ZModem, the log kept.
void ResetCall();
