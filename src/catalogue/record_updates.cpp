// Changes to the shared records, each made to the record as the file holds it at the
// moment of writing and under the busy flag, so that two nodes changing the same file
// never write over each other's work from a copy read earlier.
#include "catalogue/record_file.h"
#include "catalogue/record_layout.h"
#include "catalogue/records.h"
#include "catalogue/records_internal.h"
#include "platform/dos/dos_error.h"
#include "platform/halt.h"
#include "util/text_helpers.h"

bool UpdateFileEntry(int32_t position, const std::function<bool(FileEntry&)>& change) {
  bool written = false;
  CheckDos(HoldingBusyLock(CataloguePath, [&] {
    FileEntry entry;
    if (int error = LoadFileEntry(position + 1, entry)) return error;
    if (!change(entry)) return static_cast<int>(DosOk);
    written = true;
    return StoreFileEntry(entry);
  }));
  return written;
}

// The new entry keeps the reserved bytes of the slot it takes, or of the last record when
// it is appended. Its Marked is cleared: no caller has marked a file that was not there.
bool AddFileEntry(FileEntry& entry) {
  bool added = false;
  CheckDos(HoldingBusyLock(CataloguePath, [&] {
    int32_t count = 0;
    bool opened = false;
    if (int error = CountRecords(CataloguePath, FileEntrySize, count, opened)) return error;
    const std::string name = UpperText(entry.FileName);
    FileEntry slot;
    bool freeSlot = false, taken = false;
    int error = VisitFileEntries(count, [&](const FileEntry& record) {
      taken = !record.Deleted && UpperText(record.FileName) == name;
      if (!freeSlot && (record.Deleted || record.RecordNo + 1 == count)) slot = record;
      freeSlot = freeSlot || record.Deleted;
      return !taken;
    });
    if (error != DosOk || taken) return error;
    if (!freeSlot) slot.RecordNo = count;
    entry.RecordNo = slot.RecordNo;
    entry.Reserved478 = slot.Reserved478;
    entry.Reserved483 = slot.Reserved483;
    entry.Marked = false;
    added = true;
    return StoreFileEntry(entry);
  }));
  return added;
}

// A settings file whose record does not read is written with this call's settings, as
// every settings failure passes without a word.
void UpdateSettings(const std::function<void(DoorSettings&)>& change) {
  HoldingBusyLock(SettingsPath, [&] {
    DoorSettings record = Records.Settings;
    ReadSettings(1, record);
    change(record);
    DoorSettingsBytes bytes = EncodeSettings(record);
    return WriteRecord(SettingsPath, DoorSettingsSize, 0, bytes.data());
  });
  change(Records.Settings);
}
