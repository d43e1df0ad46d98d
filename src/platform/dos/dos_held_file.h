#pragma once
// A file read over and over (the catalogue while the file list is paged through), whose
// handle is kept between reads instead of opened and closed around each. Before every
// read its path is looked at once; when the path names another file than the one held
// (replaced, or removed and made again) or none, the held handle goes and the path is
// opened afresh, so that every read finds what an open at that moment would.
#include <cstdint>
#include <string>

#include "platform/dos/dos_file.h"

struct DosHeldFile {
  std::string Path;  // the DOS path it was last opened by, kept when it is let go
  DosAccess Access = AccessRead;
  DosFile File;
  bool Kept = false;  // still there after the read: the path resolved under its own spelling
  uint64_t Device = 0, Inode = 0;
};

// Up to count bytes from offset on; done is fewer only at the end of the file. The
// errors are those of DosOpen and DosRead.
[[nodiscard]] int DosReadHeld(DosHeldFile& held, const std::string& path, DosAccess access,
                              int32_t offset, void* buffer, uint32_t count, uint32_t& done);
// Lets the handle go; the next read opens the path again.
void DosReleaseHeld(DosHeldFile& held);
