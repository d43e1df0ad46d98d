#pragma once
#include <cstdint>
#include <string>

// DosReadableSize of a host path already resolved.
int HostReadableSize(const std::string& hostPath, int32_t& size);
