// The record operations of the catalogue and the settings. Catalogue failures stop the
// door with the DOS error; the settings go on without a word whatever happens.
#include "catalogue/records.h"

#include <algorithm>

#include "catalogue/busy_lock.h"
#include "catalogue/record_file.h"
#include "catalogue/record_layout.h"
#include "catalogue/records_internal.h"
#include "catalogue/sound_settings.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"

RecordsState Records;

const char* const CataloguePath = "data\\Stats.Dat";
const char* const SettingsPath = "data\\Stats2.Dat";
const char* const MarksPath = "data\\Stats3.Dat";

namespace {

// A pass's first read is small, since a page shows only a few records; each further read
// of the same pass takes twice as many, up to 64 KB: a full catalogue in a few hundred
// reads, and little held at a time.
constexpr int32_t FirstBlockRecords = 8;
constexpr int32_t BlockRecords = 132;

bool BlockHolds(const FileEntryBlock& block, int32_t n) {
  return block.First != 0 && n >= block.First &&
         n < block.First + static_cast<int32_t>(block.Entries.size());
}

// Whole records in the file, or -1 when it cannot be opened.
int32_t RecordsOrMissing(const char* path, int size) {
  int32_t count = 0;
  bool opened = false;
  CheckDos(CountRecords(path, size, count, opened));
  return opened ? count : -1;
}

// A missing file gets its first record. One that another node has created meanwhile is
// left as that node made it; one that is there but cannot be opened is the open's error.
int CreateWithRecord(const char* path, const uint8_t* bytes, int size) {
  return HoldingBusyLock(path, [&] {
    DosFile file;
    int error = DosCreateNew(path, file);
    if (error == ErrFileExists) {
      error = DosOpen(path, AccessReadWrite, file);
      return error != DosOk ? error : DosClose(file);
    }
    return error != DosOk ? error : WriteAndClose(file, bytes, static_cast<uint32_t>(size));
  });
}

}  // namespace

void ResetRecords() { Records = RecordsState{}; }

int WriteAndClose(DosFile& file, const void* bytes, uint32_t size) {
  uint32_t done = 0;
  int error = DosWrite(file, bytes, size, done);
  if (error == DosOk) error = DosTruncate(file);
  int closeError = DosClose(file);
  return error != DosOk ? error : closeError;
}

int HoldingBusyLock(const char* path, const std::function<int()>& work) {
  LockBusy(path);
  int error = work();
  UnlockBusy();
  return error;
}

// Catalogue

int LoadFileEntry(int32_t n, FileEntry& destination) {
  FileEntryBytes bytes;
  bool present = false;
  int error = ReadRecord(CataloguePath, FileEntrySize, n, bytes.data(), present);
  if (error != DosOk && error != ErrFileNotFound) return error;
  destination = present ? DecodeFileEntry(bytes) : FileEntry{};
  destination.RecordNo = n - 1;
  return DosOk;
}

int LoadFileEntryBlock(int32_t first, FileEntryBlock& block) {
  int32_t records = block.First == 0 ? FirstBlockRecords
                                     : std::min<int32_t>(2 * block.Entries.size(), BlockRecords);
  block.Bytes.resize(static_cast<size_t>(records) * FileEntrySize);
  int32_t got = 0;
  int error = ReadRecords(CataloguePath, FileEntrySize, first, records, block.Bytes.data(), got);
  if (error != DosOk && error != ErrFileNotFound) return error;
  block.First = first;
  block.Got = got;
  block.Entries.assign(static_cast<size_t>(records), std::nullopt);
  return DosOk;
}

namespace {

const FileEntry& DecodedEntry(FileEntryBlock& block, int32_t n) {
  int32_t i = n - block.First;
  std::optional<FileEntry>& slot = block.Entries[static_cast<size_t>(i)];
  if (!slot) {
    slot = FileEntry{};
    if (i < block.Got) {
      FileEntryBytes record;
      std::copy_n(block.Bytes.begin() + static_cast<size_t>(i) * FileEntrySize, FileEntrySize,
                  record.begin());
      *slot = DecodeFileEntry(record);
    }
    slot->RecordNo = n - 1;
  }
  return *slot;
}

}  // namespace

int VisitFileEntries(int32_t count, const std::function<bool(const FileEntry&)>& visit) {
  FileEntryBlock block;
  for (int32_t r = 1; r <= count; ++r) {
    if (!BlockHolds(block, r))
      if (int error = LoadFileEntryBlock(r, block)) return error;
    if (!visit(DecodedEntry(block, r))) break;
  }
  return DosOk;
}

int StoreFileEntry(const FileEntry& entry) {
  FileEntryBytes bytes = EncodeFileEntry(entry);
  return WriteRecord(CataloguePath, FileEntrySize, entry.RecordNo, bytes.data());
}

void CountFileEntries() {
  Records.FileCount = std::max<int32_t>(RecordsOrMissing(CataloguePath, FileEntrySize), 0);
}

void ReadFileEntry(int32_t n, FileEntry& destination) {
  CheckDos(LoadFileEntry(n, destination));
}

const FileEntry& BlockFileEntry(FileEntryBlock& block, int32_t n) {
  if (!BlockHolds(block, n)) CheckDos(LoadFileEntryBlock(n, block));
  return DecodedEntry(block, n);
}

void ForEachFileEntry(const std::function<bool(const FileEntry&)>& visit) {
  CountFileEntries();
  CheckDos(VisitFileEntries(Records.FileCount, visit));
}

void DefaultFileEntry(int32_t position) {
  Records.CurrentEntry = FileEntry{};
  Records.CurrentEntry.RecordNo = position;
}

// A file that opens but holds no whole record is left as it is: there is no first record
// to read, and the first entry added is appended at position 0 all the same.
void EnsureCatalogue() {
  int32_t records = RecordsOrMissing(CataloguePath, FileEntrySize);
  if (records > 0) {
    ReadFileEntry(1, Records.CurrentEntry);
    return;
  }
  DefaultFileEntry(0);
  if (records == 0) return;
  FileEntryBytes bytes = EncodeFileEntry(Records.CurrentEntry);
  CheckDos(CreateWithRecord(CataloguePath, bytes.data(), FileEntrySize));
}

// Settings

bool ReadSettings(int32_t n, DoorSettings& destination) {
  DoorSettingsBytes bytes;
  bool present = false;
  if (ReadRecord(SettingsPath, DoorSettingsSize, n, bytes.data(), present) != DosOk || !present)
    return false;
  DoorSettings settings = DecodeSettings(bytes);
  if (!SoundSettings(settings)) return false;
  destination = settings;
  return true;
}

void DefaultSettings() { Records.Settings = DoorSettings{}; }

// The defaults go in first so that a settings file too short to read, or holding no
// sound record, leaves the safe ones in force rather than whatever the record held.
bool EnsureSettings() {
  int32_t count = 0;
  bool opened = false;
  CountRecords(SettingsPath, DoorSettingsSize, count, opened);
  DefaultSettings();
  if (opened) return ReadSettings(1, Records.Settings);
  DoorSettingsBytes bytes = EncodeSettings(Records.Settings);
  CreateWithRecord(SettingsPath, bytes.data(), DoorSettingsSize);
  return true;
}
