#pragma once
#include <cstdint>
#include <string>

#include "catalogue/records.h"
#include "platform/dos/dos_lookup.h"

// The files the catalogue describes: each entry names one file in "files".

// One plain file name: not empty, not of dots only, and without a drive or directory
// separator, wildcard, quote, redirection, pipe, blank or control character. Anything
// else would name a file outside "files", several files, or break a command line.
bool PlainFileName(const std::string& name);

// Not a plain name, or "files\" + name is no file the door can read (missing, a
// directory, a pipe, a link to nowhere, not readable).
bool FileOffline(const std::string& fileName);
bool EntryOffline(const FileEntry& entry);
// The size of "files\" + name, or -1 when it is offline. A name found as it is spelled
// or in lower case costs a look or two, and reads no listing of "files".
int32_t FileOnlineSize(const std::string& fileName);

// The entries' files looked up many at a time, for a pass over the whole catalogue:
// "files" is read once, when the lookup begins, and each entry then costs one look. The
// size of the entry's file, or -1 when it is offline.
struct EntryFileLookup {
  DosDirLookup Files;
};
EntryFileLookup BeginEntryFileLookup();
// The same for a page's few entries: only "files" is resolved once, and each entry costs
// what FileOnlineSize does less that, reading no listing of "files".
EntryFileLookup BeginPageFileLookup();
int32_t OnlineSize(const EntryFileLookup& lookup, const FileEntry& entry);

// What the lists show in the size column: "[OFFLINE]", or the size in brackets.
std::string SizeLabel(int32_t onlineSize);
