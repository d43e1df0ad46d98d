#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>

// DosReadableSize of a host path already resolved.
int HostReadableSize(const std::string& hostPath, int32_t& size);
// The same, from what the host's stat of it found.
int ReadableSizeOf(const std::string& hostPath, const struct stat& st, int32_t& size);
