// The record operations of the three data files. Catalogue and marks failures stop the
// door with the DOS error; the settings go on without a word whatever happens.
#include "catalogue/records.h"

#include <algorithm>

#include "catalogue/busy_lock.h"
#include "catalogue/record_file.h"
#include "catalogue/record_layout.h"
#include "catalogue/sound_settings.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/halt.h"

FileEntry CurrentEntry;
DoorSettings Settings;
MarkEntry CurrentMark;
int32_t FileCount = 0;
int32_t MarkCount = 0;

namespace {

const char* const CataloguePath = "data\\Stats.Dat";
const char* const SettingsPath = "data\\Stats2.Dat";
const char* const MarksPath = "data\\Stats3.Dat";

void Check(int error) {
  if (error != DosOk) RunError(error);
}

// The flag is given back before a failed write is reported, so that the other nodes
// are not kept waiting by a door that has stopped.
int WriteLocked(const char* path, int size, int32_t position, const uint8_t* bytes) {
  LockBusy(path);
  int error = WriteRecord(path, size, position, bytes);
  UnlockBusy();
  return error;
}

int CreateEmpty(const char* path) {
  DosFile file;
  if (int error = DosCreate(path, file)) return error;
  return DosClose(file);
}

// Whole records in the file, or -1 when it cannot be opened.
int32_t RecordsOrMissing(const char* path, int size) {
  int32_t count = 0;
  bool opened = false;
  Check(CountRecords(path, size, count, opened));
  return opened ? count : -1;
}

}  // namespace

// Catalogue

void CountFileEntries() {
  FileCount = std::max<int32_t>(RecordsOrMissing(CataloguePath, FileEntrySize), 0);
}

void ReadFileEntry(int32_t n, FileEntry& destination) {
  FileEntryBytes bytes;
  Check(ReadRecord(CataloguePath, FileEntrySize, n, bytes.data()));
  destination = DecodeFileEntry(bytes);
}

void WriteFileEntry(const FileEntry& entry) {
  FileEntryBytes bytes = EncodeFileEntry(entry);
  Check(WriteLocked(CataloguePath, FileEntrySize, entry.RecordNo, bytes.data()));
}

void DefaultFileEntry(int32_t position) {
  CurrentEntry = FileEntry{};
  CurrentEntry.RecordNo = position;
}

// A file that opens but holds no whole record is left as it is: there is no first record
// to read, and the first entry added is appended at position 0 all the same.
void EnsureCatalogue() {
  int32_t records = RecordsOrMissing(CataloguePath, FileEntrySize);
  if (records > 0) {
    ReadFileEntry(1, CurrentEntry);
    return;
  }
  DefaultFileEntry(0);
  if (records == 0) return;
  Check(CreateEmpty(CataloguePath));
  WriteFileEntry(CurrentEntry);
}

// Settings

bool ReadSettings(int32_t n, DoorSettings& destination) {
  DoorSettingsBytes bytes;
  if (ReadRecord(SettingsPath, DoorSettingsSize, n, bytes.data()) != DosOk) return false;
  DoorSettings settings = DecodeSettings(bytes);
  if (!SoundSettings(settings)) return false;
  destination = settings;
  return true;
}

void WriteSettings(const DoorSettings& settings) {
  DoorSettingsBytes bytes = EncodeSettings(settings);
  WriteLocked(SettingsPath, DoorSettingsSize, 0, bytes.data());
}

void DefaultSettings() {
  Settings = DoorSettings{};
}

// The defaults go in first so that a settings file too short to read, or holding no
// sound record, leaves the safe ones in force rather than whatever the record held.
bool EnsureSettings() {
  int32_t count = 0;
  bool opened = false;
  CountRecords(SettingsPath, DoorSettingsSize, count, opened);
  DefaultSettings();
  if (opened) return ReadSettings(1, Settings);
  CreateEmpty(SettingsPath);
  WriteSettings(Settings);
  return true;
}

// Marks

void CountMarkEntries() {
  MarkCount = std::max<int32_t>(RecordsOrMissing(MarksPath, MarkEntrySize), 0);
}

void ReadMarkEntry(int32_t n, MarkEntry& destination) {
  MarkEntryBytes bytes;
  Check(ReadRecord(MarksPath, MarkEntrySize, n, bytes.data()));
  destination = DecodeMarkEntry(bytes);
}

void WriteMarkEntry(const MarkEntry& mark) {
  MarkEntryBytes bytes = EncodeMarkEntry(mark);
  Check(WriteLocked(MarksPath, MarkEntrySize, mark.RecordNo, bytes.data()));
}

void DefaultMarkEntry(int32_t position) {
  CurrentMark = MarkEntry{};
  CurrentMark.RecordNo = position;
}

void EnsureMarks() {
  int32_t records = RecordsOrMissing(MarksPath, MarkEntrySize);
  if (records > 0) {
    ReadMarkEntry(1, CurrentMark);
    return;
  }
  DefaultMarkEntry(0);
  if (records == 0) return;
  Check(CreateEmpty(MarksPath));
  WriteMarkEntry(CurrentMark);
}
