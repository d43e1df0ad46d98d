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

DoorSettingsBytes EncodeSettings(const DoorSettings& settings);
DoorSettings DecodeSettings(const DoorSettingsBytes& bytes);

// The marks file is only ever written: each call keeps its own basket.
MarkEntryBytes EncodeMarkEntry(const MarkEntry& mark);
