#include "catalogue/catalogue_files.h"

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "util/text_helpers.h"

namespace {

// Drive and directory separators, wildcards, and what a command tail would take apart
// or read as a redirection.
constexpr const char* Forbidden = "\\/:*?\"<>|";

bool ControlOrBlank(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u <= ' ' || u == 127;
}

}  // namespace

bool PlainFileName(const std::string& name) {
  if (name.empty() || name.find_first_not_of('.') == std::string::npos) return false;
  if (name.find_first_of(Forbidden) != std::string::npos) return false;
  for (char c : name)
    if (ControlOrBlank(c)) return false;
  return true;
}

int32_t FileOnlineSize(const std::string& fileName) {
  int32_t size = 0;
  if (!PlainFileName(fileName)) return -1;
  return DosReadableSize("files\\" + fileName, size) == DosOk ? size : -1;
}

// What an open to read would say, not a directory search: a link to nowhere or a file
// without read permission is listed like any other. Nor a search of "files" per entry,
// which would read all of it every time.
bool FileOffline(const std::string& fileName) { return FileOnlineSize(fileName) < 0; }

bool EntryOffline(const FileEntry& entry) { return FileOffline(entry.FileName); }

EntryFileLookup BeginEntryFileLookup() {
  EntryFileLookup lookup;
  (void)DosBeginLookup("files", lookup.Files);  // no "files": every entry is offline
  return lookup;
}

EntryFileLookup BeginPageFileLookup() {
  EntryFileLookup lookup;
  (void)DosBeginNameLookup("files", lookup.Files);  // unresolved: every entry is offline
  return lookup;
}

int32_t OnlineSize(const EntryFileLookup& lookup, const FileEntry& entry) {
  int32_t size = 0;
  if (!PlainFileName(entry.FileName)) return -1;
  return DosLookupReadableSize(lookup.Files, entry.FileName, size) == DosOk ? size : -1;
}

std::string SizeLabel(int32_t onlineSize) {
  return onlineSize < 0 ? "[OFFLINE]" : "[" + RealToDigits(onlineSize, 10) + "]";
}
