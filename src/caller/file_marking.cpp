// Marking from the file list: the chosen entry goes through a buffer of its own, so the
// list being drawn in CurrentEntry is left alone.
#include "caller/file_list.h"

#include "catalogue/caller_marks.h"
#include "catalogue/catalogue_files.h"
#include "platform/clock.h"
#include "term/door_output.h"
#include "term/prompts.h"
#include "util/text_helpers.h"

namespace {

FileEntry MarkingEntry;

void AskWhichFile(uint8_t shown) {
  ColorGreen();
  DoorWrite("Mark which file ");
  ColorWhite();
  DoorWrite("[");
  ColorLightBlue();
  DoorWrite("1");
  ColorWhite();
  DoorWrite("-");
  ColorLightBlue();
  DoorWrite(NumberToText(shown));
  ColorWhite();
  DoorWrite("], [");
  ColorLightBlue();
  DoorWrite("ENTER");
  ColorWhite();
  DoorWrite("] ");
  ColorGreen();
  DoorWrite("for none ");
  ColorWhite();
  DoorWrite(": ");
}

void RedPause(const std::string& line, unsigned ms) {
  ColorRed();
  DoorWriteLn(line);
  Delay(ms);
}

// Reads the visible entry with that page number, numbered as the screen shows them.
bool ReadPageEntry(int number, FileEntry& entry) {
  CountFileEntries();
  int32_t last = PageEnd < FileCount ? PageEnd : FileCount;
  int seen = 0;
  for (int32_t r = PageStart; r <= last; ++r) {
    ReadFileEntry(r, entry);
    if (VisibleEntry(entry) && ++seen == number) return true;
  }
  return false;
}

void MarkChosenEntry(FileEntry& entry) {
  if (EntryOffline(entry)) {
    RedPause("Sorry, that file is offline!", 1000);
    return;
  }
  if (!entry.Password.empty() && !PasswordAccepted(entry)) return;
  MarkForCaller(entry);
}

}  // namespace

bool PasswordAccepted(const FileEntry& entry) {
  DoorNewLine();
  ColorGreen();
  DoorWrite("This file requires a password ");
  ColorWhite();
  DoorWrite(": ");
  std::string answer;
  PasswordInput(answer, 10);
  if (answer.empty()) return false;
  if (UpperText(answer) == UpperText(entry.Password)) return true;
  ColorRed();
  DoorWrite("Sorry, that's not the password!");
  Delay(1000);
  return false;
}

void MarkFromList(uint8_t shown) {
  AskWhichFile(shown);
  std::string answer;
  LineInput(answer, 20);
  if (!answer.empty()) {
    int number = TextToNumber(answer);
    if (number < 1 || number > shown)
      RedPause("Number out of range...  try again", 1000);
    else if (ReadPageEntry(number, MarkingEntry))
      MarkChosenEntry(MarkingEntry);
  }
  ShowPage(PageStart, PageEnd);
}
