/*
 * Works on the catalogue and the marks file as they stand on disk and leaves the records held in
 * memory alone. The two catalogue questions only read. Both marks functions go through ReadMarks,
 * and FreeStoredMarks then rewrites the picked marks one record at a time.
 */
#include "catalogue/stored_records.h"

#include "catalogue/record_file.h"
#include "catalogue/record_layout.h"
#include "catalogue/records_internal.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"

namespace {

// Every whole record of the marks file; a missing file holds none.
int ReadMarks(std::vector<MarkEntry>& marks) {
  marks.clear();
  int32_t count = 0;
  bool opened = false;
  if (int error = CountRecords(MarksPath, MarkEntrySize, count, opened)) return error;
  for (int32_t n = 1; n <= count; ++n) {
    MarkEntryBytes bytes;
    bool present = false;
    if (int error = ReadRecord(MarksPath, MarkEntrySize, n, bytes.data(), present)) return error;
    if (!present) break;  // the file was written anew meanwhile, shorter
    marks.push_back(DecodeMarkEntry(bytes));
    // The position replaces the stored number, so that FreeStoredMarks writes each mark back to
    // the slot it came from.
    marks.back().RecordNo = n - 1;
  }
  return DosOk;
}

}  // namespace

int32_t CatalogueTailBytes() {
  DosFile file;
  if (DosOpen(CataloguePath, AccessRead, file) != DosOk) return 0;
  int32_t length = 0;
  int error = DosFileSize(file, length);
  int closeError = DosClose(file);
  CheckDos(error != DosOk ? error : closeError);
  // With records of 495 bytes, a length of 1000 holds two and leaves 10.
  return length % FileEntrySize;
}

bool FileEntryStoredAsRead(int32_t n) {
  FileEntryBytes bytes;
  bool present = false;
  int error = ReadRecord(CataloguePath, FileEntrySize, n, bytes.data(), present);
  // A missing file is no error here: present stays false and the record counts as stored as read.
  if (error != ErrFileNotFound) CheckDos(error);
  return !present || FileEntryBytesAsRead(bytes, n - 1);
}

std::vector<MarkEntry> StoredMarks() {
  std::vector<MarkEntry> marks;
  CheckDos(ReadMarks(marks));
  return marks;
}

int FreeStoredMarks(const std::function<bool(const MarkEntry&)>& gone) {
  int freed = 0;
  CheckDos(HoldingBusyLock(MarksPath, [&] {
    std::vector<MarkEntry> marks;
    // Read under the same lock as the writes below, so that the positions still fit the file.
    if (int error = ReadMarks(marks)) return error;
    for (MarkEntry& mark : marks) {
      // A mark already free is neither offered to gone nor counted.
      if (mark.Deleted || !gone(mark)) continue;
      mark.Deleted = true;
      MarkEntryBytes bytes = EncodeMarkEntry(mark);
      if (int error = WriteRecord(MarksPath, MarkEntrySize, mark.RecordNo, bytes.data()))
        return error;
      ++freed;
    }
    return static_cast<int>(DosOk);
  }));
  return freed;
}
