#pragma once
#include <string>

char HotKeyPrompt(const std::string& allowed);
void LineInput(std::string& buffer, int maximum);
void PausePrompt();
void ShowTextFile(const std::string& fileName, bool paged);
