// Marking from the file list. The chosen entry is the one the page showed, kept apart from
// the records the list is drawn from; its mark is written only while its slot still
// holds it.
#include "caller/file_marking.h"

#include "catalogue/caller_marks.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/file_list.h"
#include "platform/clock.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "term/prompts.h"
#include "util/text_helpers.h"

namespace {

void AskWhichFile(uint8_t shown) {
  WriteKeyWords(PromptKeys, {{.Rest = "Mark which file "},
                             {"[", "1", "-"},
                             {.Key = NumberToText(shown), .Close = "], ["},
                             {.Key = "ENTER", .Close = "] ", .Rest = "for none "},
                             {.Open = ": "}});
}

void MarkChosenEntry(const FileEntry& entry) {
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
  WriteFieldLabel("This file requires a password ");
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
    else if (static_cast<size_t>(number) <= ListPage.PageEntries.size())
      MarkChosenEntry(ListPage.PageEntries[number - 1]);
  }
  ShowPage(ListPage.PageStart, ListPage.PageEnd);
}
