#pragma once
#include <string>

// Messages of the start-up, written on the local screen only, in light grey.

void LocalMessage(const std::string& text);  // the text and a line end

// Two BELs, the text and a line end, and the text on standard error too (under a BBS
// nobody may see the local screen); then the program ends with exit code 0.
[[noreturn]] void StopWithReport(const std::string& text);

// A local call is the sysop's alone: without a local screen nobody could see or answer
// it, so it ends at once, with exit code 1 and the reason on standard error.
void RequireLocalScreen();
