#pragma once
#include <cstdint>
#include <string>

// Copying one file into a directory while the caller watches.

// False when the copy could not be completed (a full disk): nothing of it is left, and
// the sysop's screen says why.
bool CopyFileWithProgress(const std::string& source, const std::string& destinationDir);

struct ScreenPos {
  uint8_t Column = 1, Row = 1;
};

// Where the window's values go, as the local cursor stood while it was drawn.
struct CopyWindowPositions {
  ScreenPos From, To, BytesToCopy, BytesCopied, Bar, Percent;
};

CopyWindowPositions DrawCopyWindow();
bool CopyInWindow(const std::string& source, const std::string& destinationDir,
                  const CopyWindowPositions& window);
bool CopyPlain(const std::string& source, const std::string& destinationDir);
