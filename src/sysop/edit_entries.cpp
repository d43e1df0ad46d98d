// The edit and delete dialogues: one entry per visit, nothing written before a Y.
#include "sysop/edit_entries.h"

#include <string>

#include "catalogue/file_list.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/records.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "sysop/dialog_text.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "term/prompts.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

std::string AskName(const std::string& label) {
  WriteKeyWords(PromptKeys,
                {{.Rest = label}, {"[", "ENTER", "] ", "to quit "}, {"[", "?", "] ", "to list"}});
  DoorNewLine();
  return AskLine(12);
}

// An empty answer keeps the field: nothing can be emptied here, only replaced.
std::string AskField(const std::string& label, int maximum) {
  WriteFieldLabel(label);
  ColorLightGreen();
  std::string input;
  LineInput(input, maximum);
  return input;
}

void EditFields(FileEntry& entry) {
  if (std::string name = AskField("Filename ", 12); !name.empty()) {
    if (PlainFileName(name))
      entry.FileName = name;
    else
      RefuseFileName();
  }
  for (int k = 1; k <= 10; ++k) {
    if (std::string line = AskField(DescLabel(k), 40); !line.empty()) entry.Desc[k - 1] = line;
  }
  if (std::string level = AskField("SecLevel ", 4); !level.empty())
    entry.SecLevel = TextToNumber(level);
  if (std::string password = AskField("Password ", 10); !password.empty())
    entry.Password = UpperText(password);
}

void EntryGone() {
  DoorNewLine();
  RedPause("That entry is no longer in the database!", 1500);
}

// Only a plain name stays inside "files": "..\DOOR.SYS" would name the caller's data.
void OfferFileErase(const std::string& name) {
  std::string path = "files\\" + name;
  if (!PlainFileName(name) || !FileExists(path)) return;
  DoorNewLine();
  WriteLabel("Delete file too ");
  WriteYesNo();
  if (!AnswerYes()) return;
  CheckDos(DosErase(path));
}

// The slot still holds the entry that was found: in use, under the same name.
bool StillThere(const FileEntry& now, const FileEntry& found) {
  return !now.Deleted && UpperText(now.FileName) == UpperText(found.FileName);
}

}  // namespace

// Only the fields the sysop changed go onto the entry as the catalogue holds it now, so
// that what another node wrote meanwhile stays: a caller's mark, another sysop's change.
bool WriteEdits(const FileEntry& found, const FileEntry& edited) {
  return UpdateFileEntry(found.RecordNo, [&](FileEntry& now) {
    if (!StillThere(now, found)) return false;
    if (edited.FileName != found.FileName) now.FileName = edited.FileName;
    for (int k = 0; k < 10; ++k)
      if (edited.Desc[k] != found.Desc[k]) now.Desc[k] = edited.Desc[k];
    if (edited.SecLevel != found.SecLevel) now.SecLevel = edited.SecLevel;
    if (edited.Password != found.Password) now.Password = edited.Password;
    return true;
  });
}

bool WriteDeletion(const FileEntry& found) {
  return UpdateFileEntry(found.RecordNo, [&](FileEntry& now) {
    if (!StillThere(now, found)) return false;
    now.Deleted = true;
    return true;
  });
}

void EditEntry() {
  DoorClearScreenWhite();
  std::string name;
  for (;;) {
    name = AskName("Enter filename to edit ");
    if (name.empty()) return;
    if (name != "?") break;
    ShowFileList(nullptr);
  }
  FileEntry& edited = Records.CurrentEntry;
  if (!FindEntry(name, edited)) return;
  const FileEntry found = edited;
  DoorClearScreenWhite();
  ShowEntry(edited);
  WriteKeyWords(PromptKeys, {{"[", "Enter", "] ", "to keep current info."}});
  DoorNewLine();
  EditFields(edited);
  DoorClearScreenWhite();
  ShowEntry(edited);
  DoorNewLine();
  WriteLabel("This ok ");
  WriteYesNo();
  if (AnswerYes() && !WriteEdits(found, edited)) EntryGone();
}

void DeleteEntry() {
  DoorClearScreenWhite();
  std::string name = AskName("Enter filename to delete ");
  if (name.empty()) return;
  if (name == "?") {
    ShowFileList(nullptr);
    return;
  }
  FileEntry& found = Records.CurrentEntry;
  if (!FindEntry(name, found)) return;
  DoorClearScreenWhite();
  WriteEntryFields(found);
  DoorNewLine();
  WriteLabel("Delete this entry ");
  WriteYesNo();
  if (!AnswerYes()) return;
  if (!WriteDeletion(found)) {
    EntryGone();
    return;
  }
  found.Deleted = true;
  CountFileEntries();
  OfferFileErase(name);
}
