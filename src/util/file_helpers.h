#pragma once
#include <cstdint>
#include <string>

bool FileExists(const std::string& path);
bool DirExists(const std::string& directory);
void RemoveDirTree(const std::string& directory);
// The length of a file the caller knows to be readable; a failure stops the door with
// the DOS error. Opened for reading only: a read-only file has a size too.
int32_t FileLength(const std::string& path);
std::string FileSizeText(const std::string& fileName);
// Empty when the file holds no 13 bytes to read.
std::string GifInfo(const std::string& fileName);
