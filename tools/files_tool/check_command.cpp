// check: what in the data files the door would read otherwise than meant, or not at all,
// each fault on a line of its own; --fix mends what can be mended without losing a word
// or a file.
#include <map>
#include <set>

#include "catalogue/catalogue_files.h"
#include "catalogue/records.h"
#include "catalogue/stored_records.h"
#include "files_tool/commands.h"
#include "files_tool/tool_support.h"
#include "sysop/edit_entries.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

// Fault raises Faults by one and Fixed by at most one, so Fixed never exceeds Faults and their
// difference is what remains unmended.
struct Findings {
  int Faults = 0;
  int Fixed = 0;
};

struct Checker {
  const CheckOptions& Options;
  std::ostream& Out;
  Findings Found;

  // One fault; fix, when --fix is given and there is one, mends it.
  template <typename Fix>
  void Fault(const std::string& text, Fix fix) {
    ++Found.Faults;
    // The short circuit keeps a plain check from writing: fix runs only under --fix. A fix that
    // returns false leaves the fault counted as open.
    bool fixed = Options.Fix && fix();
    Found.Fixed += fixed;
    Out << text << (fixed ? " (fixed)" : "") << '\n';
  }
  void Fault(const std::string& text) {
    Fault(text, [] { return false; });
  }
};

std::string Slot(const FileEntry& entry) {
  // Records count from zero inside and from one in messages, so RecordNo 4 is shown as record 5.
  return HostText(entry.FileName) + " (record " + std::to_string(entry.RecordNo + 1) + ")";
}

// The names are compared exactly here, although duplicates are found without regard to case:
// "A.ZIP" and "a.zip" are reported but count as different, so neither is freed. Marks are left out
// of the comparison.
bool SameEntry(const FileEntry& a, const FileEntry& b) {
  if (a.FileName != b.FileName || a.SecLevel != b.SecLevel || a.Password != b.Password)
    return false;
  for (int k = 0; k < 10; ++k)
    if (a.Desc[k] != b.Desc[k]) return false;
  return true;
}

bool ClearMarkOfFreed(FileEntry& now) {
  // Both flags are tested again on the record as handed in, since it may have changed after the
  // slots were read.
  if (!now.Deleted || !now.Marked) return false;
  now.Marked = false;
  return true;
}

void CheckStorage(Checker& check, const std::vector<FileEntry>& slots) {
  if (int32_t tail = CatalogueTailBytes())
    check.Fault("unreadable: data/Stats.Dat: " + std::to_string(tail) +
                " bytes after the last whole record");
  for (const FileEntry& entry : slots) {
    if (FileEntryStoredAsRead(entry.RecordNo + 1)) continue;
    // The callback changes no field; its true only asks for the entry to be stored again.
    check.Fault("unreadable: " + Slot(entry) + ": its bytes read otherwise than they stand",
                [&] { return UpdateFileEntry(entry.RecordNo, [](FileEntry&) { return true; }); });
  }
  DoorSettings settings;
  // A missing settings file is no fault; only one that exists and cannot be read is reported.
  if (FileExists("data\\Stats2.Dat") && !ReadSettings(1, settings))
    check.Fault("unreadable: data/Stats2.Dat: no settings the door can use; it runs with its "
                "defaults (set them in the sysop menu)");
}

void CheckEntries(Checker& check, const std::vector<FileEntry>& slots) {
  // Holds pointers into slots, which must therefore neither grow nor move while the map is in use.
  std::map<std::string, const FileEntry*> first;
  for (const FileEntry& entry : slots) {
    if (entry.Deleted) {
      if (entry.Marked)
        check.Fault("gone mark: " + Slot(entry) + ": a freed slot marked for download",
                    [&] { return UpdateFileEntry(entry.RecordNo, ClearMarkOfFreed); });
      continue;
    }
    if (!PlainFileName(entry.FileName))
      check.Fault("refused name: " + Slot(entry) + ": a name the door never offers");
    else if (EntryOffline(entry))
      check.Fault("offline: " + Slot(entry) + ": files/" + HostText(entry.FileName) +
                  " is missing or cannot be read");
    // try_emplace keeps the earlier entry, so if records 3, 7 and 9 share a name, both 7 and 9 are
    // measured against 3. Entries with a refused name or an offline file take part too and can
    // earn a second fault.
    auto [earlier, unique] = first.try_emplace(UpperText(entry.FileName), &entry);
    if (unique) continue;
    const FileEntry& kept = *earlier->second;
    // Only a copy that says nothing the first does not is freed.
    check.Fault("duplicate: " + Slot(entry) + ": the name of record " +
                    std::to_string(kept.RecordNo + 1),
                [&] { return SameEntry(entry, kept) && WriteDeletion(entry); });
  }
}

void CheckStoredMarks(Checker& check, const std::vector<FileEntry>& slots) {
  // The slots were read before CheckEntries could free duplicates, yet the names still hold,
  // because the first entry of each name is kept.
  std::set<std::string> inUse = NamesInUse(slots);
  auto gone = [&](const MarkEntry& mark) { return inUse.count(UpperText(mark.FileName)) == 0; };
  for (const MarkEntry& mark : StoredMarks()) {
    if (mark.Deleted || !gone(mark)) continue;
    // The fix matches the record number and tests the name again, so a record that has since come
    // to hold a mark for a catalogued file is left alone.
    check.Fault("gone mark: data/Stats3.Dat record " + std::to_string(mark.RecordNo + 1) + ": " +
                    HostText(mark.FileName) + " is no entry in the catalogue",
                [&] { return FreeStoredMarks([&](const MarkEntry& now) {
                         return now.RecordNo == mark.RecordNo && gone(now);
                       }) > 0; });
  }
}

}  // namespace

int CheckCommand(const CheckOptions& options, std::ostream& out) {
  Checker check{options, out, {}};
  std::vector<FileEntry> slots = CatalogueSlots();
  CheckStorage(check, slots);
  CheckEntries(check, slots);
  CheckStoredMarks(check, slots);
  const Findings& found = check.Found;
  out << "check: " << found.Faults << (found.Faults == 1 ? " fault" : " faults");
  if (options.Fix) out << ", " << found.Fixed << " fixed";
  out << '\n';
  // With --fix, three faults and three fixed end in ExitDone; three and two end in ExitFaults.
  // Without it, one fault is enough.
  return found.Faults > found.Fixed ? ExitFaults : ExitDone;
}
