#pragma once
#include <string>

char HotKeyPrompt(const std::string& allowed);
void LineInput(std::string& buffer, int maximum);
// LineInput with one "*" on the screens for every character typed.
void PasswordInput(std::string& buffer, int maximum);
void PausePrompt();
// The pause prompt 32 columns in, where the logo, a help page or a text file ends.
void PagePause();
// A message of the door's own checks: a line in red, left standing for ms.
void RedPause(const std::string& line, unsigned ms);
void ShowTextFile(const std::string& fileName, bool paged);
