// The add dialogue: a name, its checks, level, password and description, a review.
#include "sysop/add_entries.h"

#include <string>

#include "catalogue/catalogue_files.h"
#include "catalogue/records.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "sysop/dialog_text.h"
#include "sysop/edit_entries.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "term/prompts.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

constexpr int DescLines = 10;

bool AlreadyCatalogued(const std::string& name) {
  FileEntry found;
  return FindEntry(name, found);
}

// The presence check goes by the name as typed; the message shows it upper-cased.
bool PresentOrConfirmed(const std::string& name) {
  if (FileExists("FILES\\" + name)) return true;
  ColorLightRed();
  DoorNewLine();
  DoorWriteLn(UpperText(name) + " does not exist in directory FILES...");
  DoorWrite("add to database anyway ");
  WriteYesNo();
  if (!AnswerYes()) return false;
  DoorNewLine();
  return true;
}

void AlreadyInDatabase() {
  DoorNewLine();
  RedPause("That file is already in the database!", 1500);
}

void AskSecLevel(FileEntry& entry) {
  WriteLabelLn("Enter LOWEST security level allowed to DL this file ");
  entry.SecLevel = TextToNumber(AskLine(4));
}

void AskPassword(FileEntry& entry) {
  WriteKeyWords(PromptKeys, {{.Rest = "Password "}, {"[", "ENTER", "] ", "for none"}});
  DoorNewLine();
  entry.Password = UpperText(AskLine(10));
}

// Typed lines stop at 40 characters, though the field holds the 45 of a FILE_ID.DIZ.
void TypeDescription(FileEntry& entry) {
  for (int k = 1; k <= DescLines; ++k) {
    WriteKeyWords(PromptKeys, {{.Rest = "Enter Description line "},
                               {"[", NumberToText(k) + "/10", "]", ", 45 chars. max. "}});
    DoorNewLine();
    std::string line = AskLine(40);
    if (line.empty()) return;
    entry.Desc[k - 1] = line;
  }
}

void TakeDescription(FileEntry& entry) {
  WriteLabel("Searching for FILE_ID.DIZ...");
  CheckDos(DosChangeDir("files"));
  bool found = ExtractFileIdDiz(entry);
  ColorWhite();
  DoorWriteLn(found ? "Found!" : "NOT found!");
  if (!found) TypeDescription(entry);
  CheckDos(DosChangeDir(".."));
}

void ReviewAndWrite(FileEntry& entry) {
  DoorClearScreenWhite();
  WriteEntryFields(entry);
  DoorNewLine();
  WriteLabel("Is this ok ");
  WriteYesNo();
  if (!AnswerYes()) return;
  if (!AddFileEntry(entry)) AlreadyInDatabase();  // another node added it meanwhile
  CountFileEntries();
}

// One name through to the review; false when the sysop gave an empty name.
bool AddOneEntry() {
  DoorClearScreenWhite();
  WriteKeyWords(PromptKeys, {{.Rest = "Filename "}, {"[", "ENTER", "] ", "to quit"}});
  DoorNewLine();
  std::string name = AskLine(12);
  if (name.empty()) return false;
  if (!PlainFileName(name)) {
    DoorNewLine();
    RefuseFileName();
    return true;
  }
  if (AlreadyCatalogued(name)) {
    AlreadyInDatabase();
    return true;
  }
  if (!PresentOrConfirmed(name)) return true;
  FileEntry entry = NewEntry(name);
  AskSecLevel(entry);
  AskPassword(entry);
  TakeDescription(entry);
  ReviewAndWrite(entry);
  return true;
}

}  // namespace

// The slot is chosen when the entry is written, from the catalogue as it is then: another
// node may have taken the free one, or appended, while the sysop typed.
FileEntry NewEntry(const std::string& name) {
  FileEntry entry;
  entry.FileName = UpperText(name).substr(0, 12);
  entry.Deleted = false;
  return entry;
}

void AddEntries() {
  while (AddOneEntry()) {
  }
}
