#pragma once
#include "catalogue/records.h"

// Records laid down in the data files directly, as another node or an earlier call left
// them, without the busy flag.

// At the entry's RecordNo in data/Stats.Dat, which is created when missing.
void PutFileEntry(const FileEntry& entry);
// data/Stats2.Dat, its one record.
void PutSettings(const DoorSettings& settings);
