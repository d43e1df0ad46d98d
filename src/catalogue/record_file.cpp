#include "catalogue/record_file.h"

#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_held_file.h"

namespace {

// The record files read, each held open between its reads (a page of the file list each
// time the caller answers), as the files their paths name at the moment of each read.
struct HeldRecordFiles {
  std::vector<DosHeldFile> Files;
};
HeldRecordFiles Held;

DosHeldFile& HeldFor(const std::string& path) {
  for (DosHeldFile& file : Held.Files)
    if (file.Path == path) return file;
  return Held.Files.emplace_back();
}

// DOS seeks take a 32-bit offset; a record beyond it has no position to seek to.
int RecordOffset(int size, int64_t position, int32_t& offset) {
  int64_t at = position * size;
  if (at < 0 || at > INT32_MAX) return ErrInvalidFunction;
  offset = static_cast<int32_t>(at);
  return DosOk;
}

int SeekRecord(DosFile& file, int size, int64_t position) {
  int32_t offset = 0;
  if (int error = RecordOffset(size, position, offset)) return error;
  return DosSeek(file, offset);
}

// Closes the file whatever happened; the first error met is the one reported.
int Finish(DosFile& file, int error) {
  int closeError = DosClose(file);
  return error != DosOk ? error : closeError;
}

}  // namespace

int CountRecords(const std::string& path, int size, int32_t& count, bool& opened) {
  count = 0;
  DosFile file;
  opened = DosOpen(path, AccessReadWrite, file) == DosOk;
  if (!opened) return DosOk;
  int32_t length = 0;
  int error = DosFileSize(file, length);
  if (error == DosOk) count = length / size;
  return Finish(file, error);
}

int ReadRecord(const std::string& path, int size, int32_t n, uint8_t* bytes, bool& present) {
  int32_t got = 0;
  int error = ReadRecords(path, size, n, 1, bytes, got);
  present = got == 1;
  return error;
}

int ReadRecords(const std::string& path, int size, int32_t first, int32_t count, uint8_t* bytes,
                int32_t& got) {
  got = 0;
  int32_t offset = 0;
  if (int error = RecordOffset(size, int64_t{first} - 1, offset)) return error;
  uint32_t done = 0;
  int error = DosReadHeld(HeldFor(path), path, AccessReadWrite, offset, bytes,
                          static_cast<uint32_t>(count) * static_cast<uint32_t>(size), done);
  if (error == DosOk) got = static_cast<int32_t>(done / static_cast<uint32_t>(size));
  return error;
}

int WriteRecord(const std::string& path, int size, int32_t position, const uint8_t* bytes) {
  DosFile file;
  if (int error = DosOpen(path, AccessReadWrite, file)) return error;
  int error = SeekRecord(file, size, position);
  uint32_t done = 0;
  if (error == DosOk) error = DosWrite(file, bytes, static_cast<uint32_t>(size), done);
  return Finish(file, error);
}
