#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "catalogue/records.h"

// The data files as their bytes stand, for the sysop's check of what the door would read
// otherwise, or not at all. Failures stop the program with the DOS error, as the other
// record operations do.

// Bytes behind the catalogue's last whole record: a record cut short, which no read sees.
int32_t CatalogueTailBytes();
// Record n (from 1) is stored as the door reads it (FileEntryBytesAsRead); a record the
// file no longer holds counts as stored so. Rewriting it as read makes it so.
bool FileEntryStoredAsRead(int32_t n);

// The marks file as the last call wrote it; no call reads it back.
std::vector<MarkEntry> StoredMarks();
// Frees the stored marks that gone picks, under the busy flag, in the file as it is now.
// The number freed.
int FreeStoredMarks(const std::function<bool(const MarkEntry&)>& gone);
