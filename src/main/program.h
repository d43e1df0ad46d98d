#pragma once
#include <string>

// The door program's main flow.

// Gives the busy flag its waiting message on both screens. MainFlow does it first.
void ConnectBusyNotice();
// The whole call after DoorStart; ends the program with exit code 0.
[[noreturn]] void MainFlow();
void PrepareDirectories();
void PrepareCall();

void MainMenu();
void ShowMainMenu();
// Port, node, speed and driver line of the call; not offered on any menu key.
void ShowConnectionInfo();
