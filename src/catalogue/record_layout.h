#pragma once
#include <array>
#include <cstdint>

#include "catalogue/records.h"

// The byte images of the three records, field by field at their offsets.
using FileEntryBytes = std::array<uint8_t, FileEntrySize>;
using DoorSettingsBytes = std::array<uint8_t, DoorSettingsSize>;
using MarkEntryBytes = std::array<uint8_t, MarkEntrySize>;

FileEntryBytes EncodeFileEntry(const FileEntry& entry);
FileEntry DecodeFileEntry(const FileEntryBytes& bytes);
// The bytes read back as they stand, the record at that 0-based position: every length
// byte within its field, both flags 0 or 1, RecordNo the position. Otherwise the door
// reads something else from them (a field cut, a flag as 1, the position).
bool FileEntryBytesAsRead(const FileEntryBytes& bytes, int32_t position);

DoorSettingsBytes EncodeSettings(const DoorSettings& settings);
DoorSettings DecodeSettings(const DoorSettingsBytes& bytes);

// A call only ever writes the marks file, from the basket it keeps; the sysop's check
// reads it.
MarkEntryBytes EncodeMarkEntry(const MarkEntry& mark);
MarkEntry DecodeMarkEntry(const MarkEntryBytes& bytes);
