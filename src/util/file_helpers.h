#pragma once
#include <string>

bool FileExists(const std::string& path);
bool DirExists(const std::string& directory);
void RemoveDirTree(const std::string& directory);
void CopyFileWithProgress(const std::string& source, const std::string& destinationDir);
void DrawCopyWindow();
void CopyInWindow(const std::string& source, const std::string& destinationDir);
void CopyPlain(const std::string& source, const std::string& destinationDir);
