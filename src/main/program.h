#pragma once
#include <string>

// The door program's own state of the call and its main flow.

extern const char* const ProgramName;     // "QuarryBOX"
extern const char* const ProgramVersion;  // "v1.1"
extern const char* const BuildDate;       // "07/05/94"
extern const char* const NoticeLine;      // 30 characters

extern bool SysopAccess;
extern char CurrentProtocol;  // 'z', 'y', 'g' or 'x'

// "QuarryBOX v1.1  " followed by the notice line: the title of the menu screens.
std::string MenuTitle();

// The whole call after DoorStart; ends the program with exit code 0.
[[noreturn]] void MainFlow();
void PrepareDirectories();
void PrepareCall();
void ShowClosingScreen();
// Whether the door was started for the person at its own keyboard ("/L").
bool LocalLogon();

void MainMenu();
void ShowMainMenu();
// Port, node, speed and driver line of the call; not offered on any menu key.
void ShowConnectionInfo();
