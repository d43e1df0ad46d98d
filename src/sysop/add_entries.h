#pragma once
#include <string>

#include "catalogue/records.h"

// New catalogue entries, named one at a time until an empty name.
void AddEntries();

// A new entry in use of that name (upper case, cut to 12), with no description, level or
// password yet; AddFileEntry picks its slot.
FileEntry NewEntry(const std::string& name);

// With "files" as the current directory: runs the archiver that the extension of the
// entry's file calls for to extract FILE_ID.DIZ, and reads it into the entry's
// description lines. True when a FILE_ID.DIZ was read.
bool ExtractFileIdDiz(FileEntry& entry);

// The archiver for a name's extension and its command tail; false when none applies.
bool FileIdDizCommand(const std::string& fileName, std::string& program, std::string& tail);
