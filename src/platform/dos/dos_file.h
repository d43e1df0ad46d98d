#pragma once
#include <cstdint>
#include <string>

// DOS file handles over host files. Every call returns a DOS error number, 0 on success,
// and leaves it with its host path and host error in DosExtendedError().

enum DosAccess { AccessRead = 0, AccessWrite = 1, AccessReadWrite = 2 };

enum DosAttribute : uint8_t {
  AttrReadOnly = 0x01,
  AttrHidden = 0x02,
  AttrSystem = 0x04,
  AttrVolume = 0x08,
  AttrDirectory = 0x10,
  AttrArchive = 0x20,
  AttrAny = 0x3F,
};

struct DosFile {
  int Fd = -1;
  std::string HostPath;  // what the handle was opened on, for the reports of failures
};

[[nodiscard]] int DosOpen(const std::string& path, DosAccess access, DosFile& file);
// Create or truncate, read-write.
[[nodiscard]] int DosCreate(const std::string& path, DosFile& file);
// ErrFileExists when present.
[[nodiscard]] int DosCreateNew(const std::string& path, DosFile& file);
[[nodiscard]] int DosRead(DosFile& file, void* buffer, uint32_t count, uint32_t& done);
// A full disk gives ErrDiskWriteError, with done the bytes that were stored.
[[nodiscard]] int DosWrite(DosFile& file, const void* buffer, uint32_t count, uint32_t& done);
// Up to count bytes from from's position on to to's, copied by the kernel where it can;
// done the bytes stored, fewer than count only at the end of from. A full disk gives
// ErrDiskWriteError, with done the bytes that were stored.
[[nodiscard]] int DosCopy(DosFile& from, DosFile& to, uint32_t count, uint32_t& done);
[[nodiscard]] int DosSeek(DosFile& file, int32_t position);  // from the start of the file
[[nodiscard]] int DosSeekEnd(DosFile& file, int32_t& position);
[[nodiscard]] int DosFileSize(DosFile& file, int32_t& size);
[[nodiscard]] int DosTruncate(DosFile& file);  // cuts the file at the current position
[[nodiscard]] int DosClose(DosFile& file);

// What opening the file to read and asking its size would give, without opening it: its
// size, or the error the open would meet (ErrFileNotFound for a missing file or a link to
// nowhere, ErrAccessDenied for a directory, a pipe or a file the door may not read). One
// look at the host, two for a file whose permission bits keep the door out.
[[nodiscard]] int DosReadableSize(const std::string& path, int32_t& size);

[[nodiscard]] int DosErase(const std::string& path);
[[nodiscard]] int DosGetAttributes(const std::string& path, uint8_t& attributes);
[[nodiscard]] int DosMakeDir(const std::string& path);
[[nodiscard]] int DosRemoveDir(const std::string& path);
[[nodiscard]] int DosChangeDir(const std::string& path);

// DosCreateNew and DosErase of a host path resolved before: for a flag file made and
// removed again and again under one name, whose directory need not be looked through
// for another spelling of it every time.
[[nodiscard]] int HostCreateNew(const std::string& hostPath, DosFile& file);
[[nodiscard]] int HostErase(const std::string& hostPath);

// A file made, with its bytes, ahead of the moment it is wanted, in a directory, and
// named only then: a flag whose taking then costs the host one step. Fd stays -1 where
// the host cannot make a file without a name.
struct DosPreparedFile {
  int Fd = -1;
};
void HostPrepareFile(const std::string& hostDir, const void* bytes, uint32_t count,
                     DosPreparedFile& file);
// Names the prepared file hostPath, stamped with the time of naming, unless an entry of
// that name stands (ErrFileExists, and the file stays prepared). Any other error: it
// cannot be named so, and the file is to be made the ordinary way.
[[nodiscard]] int HostNamePrepared(DosPreparedFile& file, const std::string& hostPath);
void HostDiscardPrepared(DosPreparedFile& file);

// The attributes and size (clamped to 2 GB) that DOS would report for the entry at a
// host path; what DosGetAttributes and a directory search see.
[[nodiscard]] int HostEntryAttributes(const std::string& hostPath, uint8_t& attributes,
                                      int32_t& size);
