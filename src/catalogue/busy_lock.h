#pragma once
#include <string>

// The flag file by which nodes sharing one data directory keep their writes apart.
extern const char* const BusyLock;  // "data/busy.$$$"

void LockBusy(const std::string& dataFileName);
void UnlockBusy();

// What LockBusy shows while it waits for another node's flag to go; nothing unless the
// program sets it.
void SetBusyNotice(void (*notice)(const std::string& dataFileName));
