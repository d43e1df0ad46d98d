#pragma once
#include <string>

// A fresh directory under /tmp that the test works in: entered on construction, left and
// removed with everything in it on destruction.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path;
  std::string Previous;
};

// Writes bytes to a file (relative to the current directory).
void WriteTestFile(const std::string& path, const std::string& bytes);
std::string ReadTestFile(const std::string& path);
