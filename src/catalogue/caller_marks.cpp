#include "catalogue/caller_marks.h"

#include <map>
#include <string>

#include "util/text_helpers.h"

namespace {

struct CallerMark {
  int32_t Position;
  std::string FileName;
  std::string Password;
};

struct CallerMarksState {
  // By slot: a slot holds one entry at a time, so it carries at most one mark that holds.
  std::map<int32_t, CallerMark> BySlot;
};
CallerMarksState CallerMarks;

CallerMark MarkOf(const FileEntry& entry) {
  return {entry.RecordNo, entry.FileName, entry.Password};
}

// A slot freed and taken by another file, or a password set since, is not what the
// caller chose: the password is asked of the caller who marks.
bool Holds(const FileEntry& entry, const CallerMark& mark) {
  return entry.RecordNo == mark.Position && !entry.Deleted &&
         UpperText(entry.FileName) == UpperText(mark.FileName) && entry.Password == mark.Password;
}

// Sets the slot's flag to marked while the slot still holds the mark's entry; false when
// it no longer does.
bool WriteFlag(const CallerMark& mark, bool marked) {
  bool holds = false;
  UpdateFileEntry(mark.Position, [&](FileEntry& now) {
    holds = Holds(now, mark);
    if (!holds || now.Marked == marked) return false;
    now.Marked = marked;
    return true;
  });
  return holds;
}

}  // namespace

bool MarkedByCaller(const FileEntry& entry) {
  auto found = CallerMarks.BySlot.find(entry.RecordNo);
  return found != CallerMarks.BySlot.end() && Holds(entry, found->second);
}

bool MarkForCaller(const FileEntry& entry) {
  CallerMark mark = MarkOf(entry);
  if (!WriteFlag(mark, true)) return false;
  CallerMarks.BySlot.insert_or_assign(mark.Position, mark);
  return true;
}

void UnmarkForCaller(const FileEntry& entry) {
  if (MarkedByCaller(entry)) CallerMarks.BySlot.erase(entry.RecordNo);
  WriteFlag(MarkOf(entry), false);
}

void ForgetCallerMarks() { CallerMarks = CallerMarksState{}; }
