/*
 * Turns file entries, door settings and marks into fixed-size byte records and back. The offset
 * tables say where each field lies; a type's encoder and decoder both go by its table but state
 * the text capacities themselves, so a resized field has to change in the table and in both.
 * FileEntryBytesAsRead works on the raw bytes, because decoding clips lengths and flattens flags,
 * after which odd values can no longer be seen.
 */
#include "catalogue/record_layout.h"

#include "catalogue/record_fields.h"

namespace {

// FileEntry
constexpr int EntryRecordNo = 0;
constexpr int EntryFileName = 4;
// The name before it takes a length byte and 12 characters: 4 + 13 = 17.
constexpr int EntryDesc = 17;
// A length byte and 45 characters. Line k starts at 17 + 46 * k, so the last, k = 9, starts at 431
// and ends just before 477.
constexpr int DescLineSize = 46;
constexpr int EntryReserved477 = 477;
constexpr int EntryReserved478 = 478;
constexpr int EntrySecLevel = 479;
constexpr int EntryDeleted = 481;
constexpr int EntryMarked = 482;
constexpr int EntryReserved483 = 483;
constexpr int EntryPassword = 484;
// These two pin the end of the record and the end of the description block; a wrong offset between
// those points would still compile.
static_assert(EntryPassword + 11 == FileEntrySize);
static_assert(EntryDesc + 10 * DescLineSize == EntryReserved477);

// DoorSettings
constexpr int SetLogoffToggle = 0;
constexpr int SetReserved1 = 1;
constexpr int SetSysopSecLevel = 2;
constexpr int SetReserved4 = 4;
// From here on each field is a length byte and 255 characters, 256 bytes in all: 5 + 256 = 261,
// then 517, and so on.
constexpr int SetDriverName = 5;
constexpr int SetReserved261 = 261;
constexpr int SetZModemCmd = 517;
constexpr int SetYModemCmd = 773;
constexpr int SetYModemGCmd = 1029;
constexpr int SetXModemCmd = 1285;
constexpr int SetReserved1541 = 1541;
static_assert(SetReserved1541 + 256 == DoorSettingsSize);

// MarkEntry
constexpr int MarkRecordNo = 0;
constexpr int MarkFileName = 4;
// A mark's name has room for 13 characters, one more than an entry's: 4 + 1 + 13 = 18.
constexpr int MarkDeleted = 18;
constexpr int MarkReserved19 = 19;
constexpr int MarkReserved20 = 20;
constexpr int MarkReserved21 = 21;
static_assert(MarkReserved21 + 1 == MarkEntrySize);

}  // namespace

FileEntryBytes EncodeFileEntry(const FileEntry& entry) {
  // Zeroed, because PutString leaves the bytes behind a short text alone; equal entries thus give
  // equal records.
  FileEntryBytes bytes{};
  uint8_t* b = bytes.data();
  PutLongInt(b, EntryRecordNo, entry.RecordNo);
  PutString(b, EntryFileName, 12, entry.FileName);
  for (int k = 0; k < 10; ++k) PutString(b, EntryDesc + DescLineSize * k, 45, entry.Desc[k]);
  // The reserved bytes are carried through, so an entry that is read, changed and written back
  // keeps them.
  PutByte(b, EntryReserved477, entry.Reserved477);
  PutByte(b, EntryReserved478, entry.Reserved478);
  PutInteger(b, EntrySecLevel, entry.SecLevel);
  PutBoolean(b, EntryDeleted, entry.Deleted);
  PutBoolean(b, EntryMarked, entry.Marked);
  PutByte(b, EntryReserved483, entry.Reserved483);
  PutString(b, EntryPassword, 10, entry.Password);
  return bytes;
}

FileEntry DecodeFileEntry(const FileEntryBytes& bytes) {
  const uint8_t* b = bytes.data();
  FileEntry entry;
  entry.RecordNo = GetLongInt(b, EntryRecordNo);
  entry.FileName = GetString(b, EntryFileName, 12);
  for (int k = 0; k < 10; ++k) entry.Desc[k] = GetString(b, EntryDesc + DescLineSize * k, 45);
  entry.Reserved477 = GetByte(b, EntryReserved477);
  entry.Reserved478 = GetByte(b, EntryReserved478);
  entry.SecLevel = GetInteger(b, EntrySecLevel);
  entry.Deleted = GetBoolean(b, EntryDeleted);
  entry.Marked = GetBoolean(b, EntryMarked);
  entry.Reserved483 = GetByte(b, EntryReserved483);
  entry.Password = GetString(b, EntryPassword, 10);
  return entry;
}

// True when the record carries the number of its position and no length or flag is one that
// decoding would alter. A name length of 13 fails, since GetString would cut it to 12, and so does
// a flag byte of 2, which would be written back as 1. The reserved bytes, the security level and
// the bytes behind each text are not looked at.
bool FileEntryBytesAsRead(const FileEntryBytes& bytes, int32_t position) {
  const uint8_t* b = bytes.data();
  bool sound = GetLongInt(b, EntryRecordNo) == position && b[EntryFileName] <= 12 &&
               b[EntryPassword] <= 10 && b[EntryDeleted] <= 1 && b[EntryMarked] <= 1;
  for (int k = 0; k < 10; ++k) sound = sound && b[EntryDesc + DescLineSize * k] <= 45;
  return sound;
}

DoorSettingsBytes EncodeSettings(const DoorSettings& settings) {
  DoorSettingsBytes bytes{};
  uint8_t* b = bytes.data();
  PutBoolean(b, SetLogoffToggle, settings.LogoffToggle);
  PutByte(b, SetReserved1, settings.Reserved1);
  PutInteger(b, SetSysopSecLevel, settings.SysopSecLevel);
  PutByte(b, SetReserved4, settings.Reserved4);
  PutString(b, SetDriverName, 255, settings.DriverName);
  PutString(b, SetReserved261, 255, settings.Reserved261);
  PutString(b, SetZModemCmd, 255, settings.ZModemCmd);
  PutString(b, SetYModemCmd, 255, settings.YModemCmd);
  PutString(b, SetYModemGCmd, 255, settings.YModemGCmd);
  PutString(b, SetXModemCmd, 255, settings.XModemCmd);
  PutString(b, SetReserved1541, 255, settings.Reserved1541);
  return bytes;
}

DoorSettings DecodeSettings(const DoorSettingsBytes& bytes) {
  const uint8_t* b = bytes.data();
  DoorSettings settings;
  settings.LogoffToggle = GetBoolean(b, SetLogoffToggle);
  settings.Reserved1 = GetByte(b, SetReserved1);
  settings.SysopSecLevel = GetInteger(b, SetSysopSecLevel);
  settings.Reserved4 = GetByte(b, SetReserved4);
  settings.DriverName = GetString(b, SetDriverName, 255);
  // Only the text its length byte covers is kept; whatever lay behind it in the 256 bytes becomes
  // zero when the settings are encoded again.
  settings.Reserved261 = GetString(b, SetReserved261, 255);
  settings.ZModemCmd = GetString(b, SetZModemCmd, 255);
  settings.YModemCmd = GetString(b, SetYModemCmd, 255);
  settings.YModemGCmd = GetString(b, SetYModemGCmd, 255);
  settings.XModemCmd = GetString(b, SetXModemCmd, 255);
  settings.Reserved1541 = GetString(b, SetReserved1541, 255);
  return settings;
}

MarkEntryBytes EncodeMarkEntry(const MarkEntry& mark) {
  MarkEntryBytes bytes{};
  uint8_t* b = bytes.data();
  PutLongInt(b, MarkRecordNo, mark.RecordNo);
  PutString(b, MarkFileName, 13, mark.FileName);
  PutBoolean(b, MarkDeleted, mark.Deleted);
  PutByte(b, MarkReserved19, mark.Reserved19);
  PutByte(b, MarkReserved20, mark.Reserved20);
  PutByte(b, MarkReserved21, mark.Reserved21);
  return bytes;
}

// Has no failure result: any 22 bytes give a mark, with a name length above 13 cut to 13.
MarkEntry DecodeMarkEntry(const MarkEntryBytes& bytes) {
  const uint8_t* b = bytes.data();
  MarkEntry mark;
  mark.RecordNo = GetLongInt(b, MarkRecordNo);
  mark.FileName = GetString(b, MarkFileName, 13);
  mark.Deleted = GetBoolean(b, MarkDeleted);
  mark.Reserved19 = GetByte(b, MarkReserved19);
  mark.Reserved20 = GetByte(b, MarkReserved20);
  mark.Reserved21 = GetByte(b, MarkReserved21);
  return mark;
}
