// FILE_ID.DIZ: the description that an archive carries, taken out with its archiver.
#include <string>

#include "catalogue/records.h"
#include "door/status_line.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "platform/dos/text_file.h"
#include "runner/runner.h"
#include "sysop/add_entries.h"
#include "term/door_output.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

const char* const DizName = "FILE_ID.DIZ";
constexpr size_t DescWidth = 45;

struct Archiver {
  const char* Extension;
  const char* Program;
  const char* Switch;
};

const Archiver Archivers[] = {
    {"ZIP", "pkunzip", "-e"}, {"ARJ", "arj", "e"}, {"SDN", "arj", "e"},
    {"LHA", "lha", "e"},      {"LZH", "lha", "e"}, {"LHZ", "lha", "e"},
};

// Ten lines whatever the file holds: missing ones stay empty, later ones are left. False
// when there is no file to read under that name (a directory, say).
bool ReadDescription(FileEntry& entry) {
  TextFile diz;
  if (TextOpenRead(DizName, diz, true) != DosOk) return false;
  DoorClearScreenWhite();
  for (std::string& line : entry.Desc) {
    CheckDos(TextReadLine(diz, line));
    line = line.substr(0, DescWidth);
  }
  CheckDos(TextClose(diz));
  return true;
}

}  // namespace

bool FileIdDizCommand(const std::string& fileName, std::string& program, std::string& tail) {
  size_t dot = fileName.find('.');
  if (dot == std::string::npos) return false;
  std::string extension = UpperText(fileName.substr(dot + 1, 3));
  for (const Archiver& archiver : Archivers) {
    if (extension != archiver.Extension) continue;
    program = archiver.Program;
    tail = std::string(" ") + archiver.Switch + " " + fileName + " " + DizName + " .\\";
    return true;
  }
  return false;
}

bool ExtractFileIdDiz(FileEntry& entry) {
  std::string program, tail;
  if (!FileIdDizCommand(entry.FileName.substr(0, 79), program, tail)) return false;
  // Whether the archiver ran or failed, only the file it leaves counts.
  RunProgram(program, tail);
  RedrawStatusLine();
  if (!FileExists(DizName) || !ReadDescription(entry)) return false;
  // A read-only one stays behind; the review shows the sysop what it gave.
  (void)DosErase(DizName);
  return true;
}
