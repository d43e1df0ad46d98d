// An entry's fields as the sysop dialogues show them, and the lookup by name.
#include <string>

#include "catalogue/records.h"
#include "sysop/dialog_text.h"
#include "sysop/edit_entries.h"
#include "term/door_output.h"
#include "util/text_helpers.h"

std::string DescLabel(int k) { return AlignLeft("Desc" + NumberToText(k), 9); }

void WriteEntryFields() {
  WriteField("Filename ", CurrentEntry.FileName);
  for (int k = 1; k <= 10; ++k) WriteField(DescLabel(k), CurrentEntry.Desc[k - 1]);
  WriteField("SecLevel ", NumberToText(CurrentEntry.SecLevel));
  WriteField("Password ", CurrentEntry.Password.empty() ? "None" : CurrentEntry.Password);
}

void ShowEntry() {
  WriteEntryFields();
  DoorNewLines(2);
}

bool FindEntry(const std::string& name) {
  CountFileEntries();
  if (FileCount < 1) return false;
  for (int32_t r = 1; r <= FileCount; ++r) {
    ReadFileEntry(r, CurrentEntry);
    if (!CurrentEntry.Deleted && UpperText(CurrentEntry.FileName) == UpperText(name))
      return true;
  }
  return false;
}
