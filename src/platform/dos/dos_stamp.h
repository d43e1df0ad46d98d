#pragma once
#include <cstdint>
#include <string>

// What tells one file from another made later under the same name, and when the host
// last wrote it: for flag files, which carry nothing else.
struct DosFileStamp {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t WrittenNs = 0;  // by the host's clock, nanoseconds since 1970 (UTC)
  friend bool operator==(const DosFileStamp&, const DosFileStamp&) = default;
};

// Of the entry itself, a link not followed. ErrFileNotFound when there is none.
[[nodiscard]] int DosGetStamp(const std::string& path, DosFileStamp& stamp);
// The same of a host path resolved before.
[[nodiscard]] int HostGetStamp(const std::string& hostPath, DosFileStamp& stamp);

// Milliseconds since the file was written, by the host's clock, which stamped it (not the
// door's clock, which tests may run fast); negative when the file's time is ahead of it.
int64_t DosStampAgeMs(const DosFileStamp& stamp);
