#pragma once
#include <cstddef>
#include <ostream>
#include <string>

// One line on a terminal, drawn over itself: how far a run over many files has come.

void ShowProgress(std::ostream& terminal, size_t done, size_t total, const std::string& name);
// Blanks the line, so that what follows starts on a clean one; also when the program
// stops at an error on the way.
void ClearProgress();
