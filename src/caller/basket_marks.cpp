// The marks file and the catalogue's marks, kept in step by the basket.
#include "caller/download_basket.h"
#include "caller/file_list.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/records.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/halt.h"
#include "term/door_output.h"
#include "term/prompts.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

const char* const MarksFile = "data\\Stats3.Dat";

void WriteNewMark(int32_t position, const std::string& fileName) {
  DefaultMarkEntry(position);
  CurrentMark.FileName = fileName;
  CurrentMark.Deleted = false;
  WriteMarkEntry(CurrentMark);
}

std::string AskFileName() {
  DoorNewLine();
  ColorGreen();
  DoorWrite(" Filename ");
  ColorWhite();
  DoorWrite(": ");
  ColorCyan();
  std::string answer;
  LineInput(answer, 12);
  return answer;
}

void RedLine(const std::string& line, unsigned ms) {
  ColorRed();
  DoorWriteLn(line);
  Delay(ms);
}

void FileNameNotFound() {
  ColorRed();
  DoorNewLine();
  DoorWriteLn(" Filename not found!");
  Delay(1000);
}

bool SameName(const std::string& a, const std::string& b) { return UpperText(a) == UpperText(b); }

// Reads the first mark in use with that name into CurrentMark.
bool FindMark(const std::string& name) {
  CountMarkEntries();
  for (int32_t i = 1; i <= MarkCount; ++i) {
    ReadMarkEntry(i, CurrentMark);
    if (!CurrentMark.Deleted && SameName(CurrentMark.FileName, name)) return true;
  }
  return false;
}

// Reads the first catalogue entry in use with that name (and visible, when asked) into
// CurrentEntry.
bool FindEntry(const std::string& name, bool visibleOnly) {
  CountFileEntries();
  for (int32_t r = 1; r <= FileCount; ++r) {
    ReadFileEntry(r, CurrentEntry);
    if (CurrentEntry.Deleted || !SameName(CurrentEntry.FileName, name)) continue;
    if (!visibleOnly || VisibleEntry(CurrentEntry)) return true;
  }
  return false;
}

void AddEntryToBasket(FileEntry& entry) {
  if (EntryOffline(entry)) {
    DoorNewLine();
    RedLine("This file is offline", 1500);
    return;
  }
  if (!entry.Password.empty() && !PasswordAccepted(entry)) return;
  entry.Marked = true;
  WriteFileEntry(entry);
  CountMarkEntries();
  WriteNewMark(MarkCount, entry.FileName);
}

}  // namespace

void RebuildMarks() {
  CountFileEntries();
  if (FileExists(MarksFile))
    if (int error = DosErase(MarksFile); error != 0) RunError(error);
  EnsureMarks();
  DoorClearScreenWhite();
  ColorRed();
  DoorWrite("Please hold...  scanning for marked files ");
  bool slotZeroFree = true;
  for (int32_t r = 1; r <= FileCount; ++r) {
    ReadFileEntry(r, CurrentEntry);
    // Only what this caller could have marked: a deleted entry or another node's mark
    // above the caller's level stays out of the basket.
    if (!CurrentEntry.Marked || !VisibleEntry(CurrentEntry)) continue;
    CountMarkEntries();
    WriteNewMark(slotZeroFree ? 0 : MarkCount, CurrentEntry.FileName);
    slotZeroFree = false;
  }
}

void AddMark() {
  std::string name = AskFileName();
  if (!name.empty()) {
    if (FindMark(name)) {
      RedLine("This file is already marked", 1500);
      return;
    }
    if (FindEntry(name, true)) {
      AddEntryToBasket(CurrentEntry);
      return;
    }
  }
  FileNameNotFound();
}

void DeleteMark() {
  std::string name = AskFileName();
  if (name.empty() || !FindMark(name)) {
    FileNameNotFound();
    return;
  }
  MarkEntry mark = CurrentMark;
  if (FindEntry(mark.FileName, false)) {
    CurrentEntry.Marked = false;
    WriteFileEntry(CurrentEntry);
  }
  mark.Deleted = true;
  WriteMarkEntry(mark);
}

void ClearMarks() {
  ColorRed();
  DoorNewLine();
  DoorWrite("Clearing marked files ");
  CountFileEntries();
  ColorCyan();
  for (int32_t r = 1; r <= FileCount; ++r) {
    ReadFileEntry(r, CurrentEntry);
    DoorWrite("\xFE");
    if (CurrentEntry.Deleted || !CurrentEntry.Marked) continue;
    CurrentEntry.Marked = false;
    WriteFileEntry(CurrentEntry);
  }
  DoorNewLine();
}
