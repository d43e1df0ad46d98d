// Presence tests, file lengths and the removal of a directory tree; the size and image
// header of a listed file as text.
#include "util/file_helpers.h"

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_search.h"
#include "platform/halt.h"
#include "util/text_helpers.h"

namespace {

constexpr size_t MaxDirName = 67;   // the longest directory name DOS takes
constexpr size_t MaxTreeName = 79;  // a DOS path with its drive and root

bool IsBareDrive(const std::string& name) { return name.size() == 2 && name[1] == ':'; }

// On DOS only "." and ".." begin with a dot; any other such name here is an ordinary
// host entry, and leaving it behind would keep the directory from being removed.
bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

void RemoveEntry(const std::string& directory, const DosFoundEntry& entry) {
  if (IsDotEntry(entry.Name) || entry.Attributes == AttrVolume) return;
  std::string path = CutText(directory + "\\" + entry.Name);
  if (entry.Attributes & AttrDirectory) {
    RemoveDirTree(path);
  } else if (!(entry.Attributes & AttrVolume)) {
    CheckDos(DosErase(path));
  }
}

}  // namespace

bool FileExists(const std::string& path) {
  DosSearch search;
  return DosFindFirst(CutText(path), AttrAny, search) == DosOk;
}

// The "." names the directory itself both behind a bare name (an empty extension) and
// behind a trailing backslash.
bool DirExists(const std::string& directory) {
  uint8_t attributes = 0;
  if (DosGetAttributes(directory.substr(0, MaxDirName) + ".", attributes) != DosOk) return false;
  return (attributes & AttrDirectory) != 0;
}

void RemoveDirTree(const std::string& directory) {
  std::string name = directory.substr(0, MaxTreeName);
  DosSearch search;
  int result = DosFindFirst(CutText(name + "\\*.*"), AttrAny, search);
  while (result == DosOk) {
    RemoveEntry(name, search.Found);
    result = DosFindNext(search);
  }
  if (result == ErrNoMoreFiles && !IsBareDrive(name)) CheckDos(DosRemoveDir(name));
}

int32_t FileLength(const std::string& path) {
  DosFile file;
  CheckDos(DosOpen(path, AccessRead, file));
  int32_t size = 0;
  int error = DosFileSize(file, size);
  (void)DosClose(file);  // only read: nothing to lose at the close
  CheckDos(error);
  return size;
}

std::string FileSizeText(const std::string& fileName) {
  return RealToDigits(FileLength(fileName), 10);
}

// A header that cannot be read (a file too short for one, or gone) gives no line.
std::string GifInfo(const std::string& fileName) {
  DosFile file;
  if (DosOpen(fileName, AccessRead, file) != DosOk) return "";
  uint8_t header[13];
  uint32_t done = 0;
  int error = DosRead(file, header, sizeof header, done);
  (void)DosClose(file);  // only read: nothing to lose at the close
  if (error != DosOk || done < sizeof header) return "";
  std::string signature(reinterpret_cast<const char*>(header), 6);
  int width = header[6] | header[7] << 8;
  int height = header[8] | header[9] << 8;
  int colours = 2 << (header[10] & 7);
  return "Version: " + signature + " Res: " + NumberToText(width) + "x" + NumberToText(height) +
         "x" + NumberToText(colours);
}
