#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The three record files of the data directory, read and written field by field at
// their offsets (little-endian), one open and close per record operation or, for a pass
// over the whole catalogue, per block of records.

constexpr int FileEntrySize = 495;
constexpr int DoorSettingsSize = 1797;
constexpr int MarkEntrySize = 22;

// The initial values are those of a free slot in a new file.
struct FileEntry {
  int32_t RecordNo = 0;
  std::string FileName;  // String[12]
  std::string Desc[10];  // String[45] each
  uint8_t Reserved477 = 1;
  uint8_t Reserved478 = 0;
  int16_t SecLevel = 0;
  bool Deleted = true;
  bool Marked = false;
  uint8_t Reserved483 = 0;
  std::string Password;  // String[10]
};

// The initial values are those a new settings file is written with.
struct DoorSettings {
  bool LogoffToggle = true;
  uint8_t Reserved1 = 1;
  // A fresh door gives no caller the sysop menu, from which the program the door runs
  // can be set, until the sysop chooses a level.
  int16_t SysopSecLevel = 32767;
  uint8_t Reserved4 = 1;
  std::string DriverName = "dsz";  // String[255] each
  std::string Reserved261;
  std::string ZModemCmd = "sz";
  std::string YModemCmd = "sb";
  std::string YModemGCmd = "sb -g";
  std::string XModemCmd = "sx";
  std::string Reserved1541;
};

// The initial values are those of a free slot in a new file.
struct MarkEntry {
  int32_t RecordNo = 0;
  std::string FileName;  // String[13]
  bool Deleted = true;
  uint8_t Reserved19 = 1;
  uint8_t Reserved20 = 0;
  uint8_t Reserved21 = 0;
};

// The records of the call in memory.
struct RecordsState {
  FileEntry CurrentEntry;  // the buffer the catalogue's records are read into and written from
  DoorSettings Settings;   // held for the whole call, written back after each change
  MarkEntry CurrentMark;
  int32_t FileCount = 0;  // records in the catalogue and the marks file, as last counted
  int32_t MarkCount = 0;
  std::vector<MarkEntry> Basket;  // the marks of this call, which the marks file is written from
};
extern RecordsState Records;

// The records as the program starts: nothing read, nothing marked.
void ResetRecords();

// Catalogue. Several nodes share it: every change is made to the record as the file
// holds it at the moment of writing, under the busy flag, never from a copy read earlier.

void CountFileEntries();
// Record n (from 1). Its RecordNo is the position it was read from, whatever the file's
// field says. A record the file no longer holds reads as a free slot.
void ReadFileEntry(int32_t n, FileEntry& destination);
// A pass over the catalogue reads it a block of records at a time, in place of one open
// and close per record. A block serves only the pass that read it; a pass that waits
// between records (a page prompt) starts a new block after the wait, so what other
// nodes wrote meanwhile is read. A pass's first block is small and each next one larger,
// and a record is decoded when it is first asked for: a page shows only a few.
struct FileEntryBlock {
  int32_t First = 0;  // the record number of Entries[0]; 0 when nothing is read
  int32_t Got = 0;    // whole records read from First on
  std::vector<uint8_t> Bytes;
  std::vector<std::optional<FileEntry>> Entries;
};
// Record n as ReadFileEntry reads it, from the block, which is read anew from record n
// on when it does not hold n.
const FileEntry& BlockFileEntry(FileEntryBlock& block, int32_t n);
// Counts the catalogue, then gives visit every record from 1 to FileCount in order,
// until visit returns false.
void ForEachFileEntry(const std::function<bool(const FileEntry&)>& visit);
// Reads the record at the 0-based position, lets change alter it and writes it back when
// change returns true; the result is whether it was written.
bool UpdateFileEntry(int32_t position, const std::function<bool(FileEntry&)>& change);
// Writes entry into the first free slot, or behind the last record, as the catalogue is
// at this moment, and sets its RecordNo. False, with nothing written, when an entry in
// use has its name already.
bool AddFileEntry(FileEntry& entry);
void DefaultFileEntry(int32_t position);
void EnsureCatalogue();

// Settings

// False, leaving destination as it was, when record n cannot be read or is no sound
// settings record (SoundSettings).
bool ReadSettings(int32_t n, DoorSettings& destination);
// Applies change to Settings and to the record as the file holds it now, and writes that
// record: what another node's sysop set meanwhile stays.
void UpdateSettings(const std::function<void(DoorSettings&)>& change);
void DefaultSettings();
// False when an existing settings file gave no sound record: the defaults are then in
// force, and the file is left as it is.
bool EnsureSettings();

// Marks: the basket of this call. The call keeps it itself and writes the whole marks
// file from it whenever it changes; the file, shared by every node, is never read back.

void CountMarkEntries();
void ReadMarkEntry(int32_t n, MarkEntry& destination);
// At position RecordNo; the position just past the end appends.
void WriteMarkEntry(const MarkEntry& mark);
void DefaultMarkEntry(int32_t position);
// The basket begins anew with these files from position 0, or with one free slot when
// there are none, and the marks file is written once from it.
void ResetMarks(const std::vector<std::string>& fileNames);
