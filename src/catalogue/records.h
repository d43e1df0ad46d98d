#pragma once
#include <cstdint>
#include <string>

// The three record files of the data directory, read and written field by field at
// their offsets (little-endian), one open and close per record operation.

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

extern FileEntry CurrentEntry;
extern DoorSettings Settings;
extern MarkEntry CurrentMark;
extern int32_t FileCount;
extern int32_t MarkCount;

void CountFileEntries();
void ReadFileEntry(int32_t n, FileEntry& destination);
void WriteFileEntry(const FileEntry& entry);
void DefaultFileEntry(int32_t position);
void EnsureCatalogue();

// False, leaving destination as it was, when record n cannot be read or is no sound
// settings record (SoundSettings).
bool ReadSettings(int32_t n, DoorSettings& destination);
void WriteSettings(const DoorSettings& settings);
void DefaultSettings();
// False when an existing settings file gave no sound record: the defaults are then in
// force, and the file is left as it is.
bool EnsureSettings();

void CountMarkEntries();
void ReadMarkEntry(int32_t n, MarkEntry& destination);
void WriteMarkEntry(const MarkEntry& mark);
void DefaultMarkEntry(int32_t position);
void EnsureMarks();
