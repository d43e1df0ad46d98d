#pragma once
#include <cstdint>
#include <string>

bool FileExists(const std::string& path);
bool DirExists(const std::string& directory);
void RemoveDirTree(const std::string& directory);
// The length of a file the caller knows to be readable; a failure stops the door with
// the DOS error. Opened for reading only: a read-only file has a size too.
int32_t FileLength(const std::string& path);
// False when the copy could not be completed (a full disk): nothing of it is left, and
// the sysop's screen says why.
bool CopyFileWithProgress(const std::string& source, const std::string& destinationDir);
void DrawCopyWindow();
bool CopyInWindow(const std::string& source, const std::string& destinationDir);
bool CopyPlain(const std::string& source, const std::string& destinationDir);
