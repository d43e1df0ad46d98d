#pragma once
#include <string>

// Copying one file into a directory while the caller watches.

// False when the copy could not be completed (a full disk): nothing of it is left, and
// the sysop's screen says why.
bool CopyFileWithProgress(const std::string& source, const std::string& destinationDir);
void DrawCopyWindow();
bool CopyInWindow(const std::string& source, const std::string& destinationDir);
bool CopyPlain(const std::string& source, const std::string& destinationDir);
