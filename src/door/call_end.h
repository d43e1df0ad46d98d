#pragma once

// The program's name, version, notice and build date between two rules.
void ShowClosingScreen();

// The end of a call, whether the caller quit or logged off after a transfer: the log's
// closing lines, the closing screen, and the log deleted when the sysop asked for it.
void EndCall();
