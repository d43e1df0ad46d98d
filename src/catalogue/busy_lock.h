#pragma once
#include <string>

// The flag file by which nodes sharing one data directory keep their writes apart.
extern const char* const BusyLock;  // "data/busy.$$$"

// Takes the flag; while another node holds it, shows the notice once and waits until it
// goes, or has stood for five seconds, when it counts as left by a node that stopped and
// is taken over.
void LockBusy(const std::string& dataFileName);
void UnlockBusy();
// At a door's start: removes a flag that has stood for those five seconds already. A
// younger one belongs to a node writing now, or to quarrybox-files, and stays.
void UnlockStaleBusy();

// What LockBusy shows while it waits for another node's flag to go; nothing unless the
// program sets it.
void SetBusyNotice(void (*notice)(const std::string& dataFileName));
