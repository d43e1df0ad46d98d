// edit and remove: one entry named by its file name, changed or freed by the door's own
// writes, which change only what was asked on the entry as its slot holds it then.
#include "catalogue/catalogue_files.h"
#include "catalogue/records.h"
#include "files_tool/commands.h"
#include "files_tool/tool_support.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "sysop/edit_entries.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

// The entry in use of that name into found; false, said on err, when there is none.
bool FindNamed(const std::string& given, FileEntry& found, std::ostream& err) {
  std::string name;
  if (CatalogueText(given, name) && FindEntry(name, found)) return true;
  Complain(err, given + ": no such entry in the catalogue");
  return false;
}

void EntryGone(const FileEntry& found, std::ostream& err) {
  Complain(err, HostText(found.FileName) + ": another node changed the entry meanwhile; nothing written");
}

// The options' changes onto a copy of found; false, said on err, for a text that does
// not fit.
bool Edited(const EditOptions& options, const FileEntry& found, FileEntry& edited,
            std::ostream& err) {
  edited = found;
  if (options.Level) edited.SecLevel = static_cast<int16_t>(*options.Level);
  if (options.NoPassword) edited.Password.clear();
  if (options.Password && !StoredPassword(*options.Password, edited.Password, err)) return false;
  if (options.Desc.empty()) return true;
  std::vector<std::string> lines;
  if (!StoredDescription(options.Desc, lines, err)) return false;
  for (size_t k = 0; k < 10; ++k) edited.Desc[k] = k < lines.size() ? lines[k] : "";
  return true;
}

// Only a plain name stays inside "files"; a file that another entry still names stays.
void EraseFile(const FileEntry& removed, std::ostream& out, std::ostream& err) {
  std::string path = "files\\" + removed.FileName;
  std::string shown = "files/" + HostText(removed.FileName);
  if (!PlainFileName(removed.FileName) || !FileExists(path)) {
    Complain(err, shown + ": no such file to delete");
    return;
  }
  if (FileEntry other; FindEntry(removed.FileName, other)) {
    Complain(err, shown + ": kept, another entry names it");
    return;
  }
  CheckDos(DosErase(path));
  out << "deleted " << shown << '\n';
}

}  // namespace

int EditCommand(const EditOptions& options, std::ostream& out, std::ostream& err) {
  FileEntry found, edited;
  if (!FindNamed(options.Name, found, err)) return ExitUsage;
  if (!Edited(options, found, edited, err)) return ExitUsage;
  if (!WriteEdits(found, edited)) {
    EntryGone(found, err);
    return ExitUsage;
  }
  out << "edited " << HostText(found.FileName) << '\n';
  return ExitDone;
}

int RemoveCommand(const RemoveOptions& options, std::ostream& out, std::ostream& err) {
  FileEntry found;
  if (!FindNamed(options.Name, found, err)) return ExitUsage;
  if (!WriteDeletion(found)) {
    EntryGone(found, err);
    return ExitUsage;
  }
  out << "removed " << HostText(found.FileName) << '\n';
  if (options.DeleteFile) EraseFile(found, out, err);
  return ExitDone;
}
