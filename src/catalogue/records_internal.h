#pragma once
// What the record operations of the three files share.
#include <cstdint>
#include <functional>

#include "catalogue/records.h"
#include "platform/dos/dos_file.h"

extern const char* const CataloguePath;  // "data\Stats.Dat"
extern const char* const SettingsPath;   // "data\Stats2.Dat"
extern const char* const MarksPath;      // "data\Stats3.Dat"

// Runs work while holding the busy flag and returns the DOS error it met. The flag is
// given back before the caller reports the error, so that the other nodes are not kept
// waiting by a door that has stopped.
int HoldingBusyLock(const char* path, const std::function<int()>& work);

// Writes the bytes to a file just opened, cuts off whatever it held after them and closes
// it; the first error met.
int WriteAndClose(DosFile& file, const void* bytes, uint32_t size);

// ReadFileEntry and its write, returning the DOS error rather than stopping.
int LoadFileEntry(int32_t n, FileEntry& destination);
int StoreFileEntry(const FileEntry& entry);
// The same for a block and a pass over records 1 to count.
int LoadFileEntryBlock(int32_t first, FileEntryBlock& block);
int VisitFileEntries(int32_t count, const std::function<bool(const FileEntry&)>& visit);
