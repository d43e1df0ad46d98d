#pragma once
#include <string>
#include <string_view>

// A fresh directory under /tmp, removed with everything in it (whatever its modes) on
// destruction.
struct TempDirectory {
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  std::string Path;
};

// One that the test works in: entered on construction, left before it is removed.
struct TempDir : TempDirectory {
  TempDir();
  ~TempDir();

  std::string Previous;
};

// Writes bytes to a file (relative to the current directory).
void WriteTestFile(const std::string& path, std::string_view bytes);
std::string ReadTestFile(const std::string& path);
