// The basket and this caller's marks on the catalogue, kept in step.
#include <string>
#include <vector>

#include "caller/download_basket.h"
#include "caller/file_marking.h"
#include "catalogue/caller_marks.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/file_list.h"
#include "catalogue/records.h"
#include "platform/clock.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "term/prompts.h"
#include "util/text_helpers.h"

namespace {

// The 12 fits a full DOS name: 8 characters, a dot and 3 more. An empty answer is returned as it
// is, and both callers report it as not found.
std::string AskFileName() {
  DoorNewLine();
  WriteFieldLabel(" Filename ");
  ColorCyan();
  std::string answer;
  LineInput(answer, 12);
  return answer;
}

void FileNameNotFound() {
  ColorRed();
  DoorNewLine();
  DoorWriteLn(" Filename not found!");
  Delay(1000);
}

// Both sides are folded to upper case, so "readme.txt" matches "README.TXT".
bool SameName(const std::string& a, const std::string& b) { return UpperText(a) == UpperText(b); }

// Reads the first mark in use with that name into found.
bool FindMark(const std::string& name, MarkEntry& found) {
  CountMarkEntries();
  for (int32_t i = 1; i <= Records.MarkCount; ++i) {
    ReadMarkEntry(i, found);
    if (!found.Deleted && SameName(found.FileName, name)) return true;
  }
  // After a miss, found still holds the last mark read, so it may be used only when the result is
  // true.
  return false;
}

// Reads the first catalogue entry in use with that name (and visible, when asked) into
// found.
bool FindEntry(const std::string& name, bool visibleOnly, FileEntry& found) {
  bool any = false;
  ForEachFileEntry([&](const FileEntry& entry) {
    // any is assigned afresh for each entry, so the walk has to stop at the first match; a later
    // entry would set it back to false.
    any = !entry.Deleted && SameName(entry.FileName, name) && (!visibleOnly || VisibleEntry(entry));
    if (any) found = entry;
    return !any;
  });
  return any;
}

void AddEntryToBasket(FileEntry& entry) {
  if (EntryOffline(entry)) {
    DoorNewLine();
    RedPause("This file is offline", 1500);
    return;
  }
  if (!entry.Password.empty() && !PasswordAccepted(entry)) return;
  // The catalogue is marked first: when that is refused, no basket record is written and the two
  // stay in step.
  if (!MarkForCaller(entry)) return;
  CountMarkEntries();
  DefaultMarkEntry(Records.MarkCount);
  Records.CurrentMark.FileName = entry.FileName;
  Records.CurrentMark.Deleted = false;
  WriteMarkEntry(Records.CurrentMark);
}

}  // namespace

void RebuildMarks() {
  DoorClearScreenWhite();
  ColorRed();
  DoorWrite("Please hold...  scanning for marked files ");
  std::vector<std::string> marked;
  ForEachFileEntry([&](const FileEntry& entry) {
    // An entry hidden from the caller since it was marked stays out of the basket.
    if (MarkedByCaller(entry) && VisibleEntry(entry)) marked.push_back(entry.FileName);
    return true;
  });
  ResetMarks(marked);
}

void AddMark() {
  std::string name = AskFileName();
  if (!name.empty()) {
    // The basket is searched before the catalogue, so a name already in it does not get a second
    // mark.
    if (FindMark(name, Records.CurrentMark)) {
      RedPause("This file is already marked", 1500);
      return;
    }
    if (FindEntry(name, true, Records.CurrentEntry)) {
      AddEntryToBasket(Records.CurrentEntry);
      return;
    }
  }
  FileNameNotFound();
}

void DeleteMark() {
  std::string name = AskFileName();
  if (name.empty() || !FindMark(name, Records.CurrentMark)) {
    FileNameNotFound();
    return;
  }
  MarkEntry mark = Records.CurrentMark;
  // Hidden entries are searched too, since one may have been hidden after it was marked. If the
  // catalogue no longer has the name, the basket's mark is still deleted below.
  if (FindEntry(mark.FileName, false, Records.CurrentEntry)) UnmarkForCaller(Records.CurrentEntry);
  // The record stays in the marks file with its flag set; FindMark and the basket's screen pass
  // over it.
  mark.Deleted = true;
  WriteMarkEntry(mark);
}

void ClearMarks() {
  ColorRed();
  DoorNewLine();
  DoorWrite("Clearing marked files ");
  ColorCyan();
  ForEachFileEntry([](const FileEntry& entry) {
    // One block per entry visited, marked or not, shows progress through the catalogue.
    DoorWrite("\xFE");
    if (MarkedByCaller(entry)) UnmarkForCaller(entry);
    return true;
  });
  DoorNewLine();
}
