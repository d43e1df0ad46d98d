#include "catalogue/catalogue_files.h"

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"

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

// Opened rather than looked up: a link to nowhere or a file without read permission is
// listed like any other, and only opening it tells. The open refuses directories. Not a
// directory search either, which would read all of "files" for every entry.
bool FileOffline(const std::string& fileName) {
  if (!PlainFileName(fileName)) return true;
  DosFile file;
  if (DosOpen("files\\" + fileName, AccessRead, file) != DosOk) return true;
  (void)DosClose(file);  // only opened: nothing to lose at the close
  return false;
}

bool EntryOffline(const FileEntry& entry) { return FileOffline(entry.FileName); }
