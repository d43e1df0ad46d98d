#pragma once

// The sysop's drop to DOS (Alt+D): the command interpreter runs on the sysop's screen
// while the caller waits, then the caller's screen is put back.
void DosShell();
