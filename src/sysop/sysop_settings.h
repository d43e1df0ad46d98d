#pragma once

// The sysop menu's settings dialogues. Each change goes to data\Stats2.Dat at once.

// key: C (driver name), Z, Y, G or X (the protocol command lines).
void EditTextSetting(char key);
void EditSysopLevel();
void ToggleLogoff();
// Asks whether the activity log goes at the end of the call; N withdraws an earlier Y.
void AskKillLog();

// Tells the sysop, on the local screen and on standard error, that the settings file
// held no sound record and the defaults are in force for this call.
void ReportUnsoundSettings();
