// An entry's fields as the sysop dialogues show them, and the lookup by name.
#include <string>

#include "catalogue/records.h"
#include "sysop/dialog_text.h"
#include "sysop/edit_entries.h"
#include "term/door_output.h"
#include "util/text_helpers.h"

std::string DescLabel(int k) { return AlignLeft("Desc" + NumberToText(k), 9); }

void WriteEntryFields(const FileEntry& entry) {
  WriteField("Filename ", entry.FileName);
  // Labels count from 1 and the array from 0, so "Desc10" shows entry.Desc[9].
  for (int k = 1; k <= 10; ++k) WriteField(DescLabel(k), entry.Desc[k - 1]);
  WriteField("SecLevel ", NumberToText(entry.SecLevel));
  WriteField("Password ", entry.Password.empty() ? "None" : entry.Password);
}

void ShowEntry(const FileEntry& entry) {
  WriteEntryFields(entry);
  DoorNewLines(2);
}

bool FindEntry(const std::string& name, FileEntry& found) {
  const std::string upper = UpperText(name);
  bool any = false;
  ForEachFileEntry([&](const FileEntry& entry) {
    // The flag holds the verdict on the latest entry alone. Returning its opposite ends the walk
    // at the first match, so a later entry can't reset it, and found stays untouched when nothing
    // matches.
    any = !entry.Deleted && UpperText(entry.FileName) == upper;
    if (any) found = entry;
    return !any;
  });
  return any;
}
