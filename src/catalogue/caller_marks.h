#pragma once
#include "catalogue/records.h"

// What this caller has marked in this call. The catalogue's Marked flags are shared by
// every node on the data directory, so the call keeps its own list: the flags are still
// written, as the record a single node has always kept, but never read as this caller's.

// The entry as read (its RecordNo the slot) is one this caller marked, and the slot still
// holds it as it was marked: the same name and password.
bool MarkedByCaller(const FileEntry& entry);
// Marks the entry for this caller and sets its flag; false when the slot no longer holds
// that entry (another node deleted or replaced it), and nothing is marked.
bool MarkForCaller(const FileEntry& entry);
// Removes this caller's mark and clears the flag.
void UnmarkForCaller(const FileEntry& entry);
// A call starts with no marks.
void ForgetCallerMarks();
