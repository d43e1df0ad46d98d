// add and import: new entries made as the door's add dialogue makes them, the
// description taken from the archive's FILE_ID.DIZ by the door's own extraction.
#include <fcntl.h>
#include <stdio.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "catalogue/catalogue_files.h"
#include "catalogue/records.h"
#include "files_tool/commands.h"
#include "files_tool/door_directory.h"
#include "files_tool/progress_bar.h"
#include "files_tool/tool_support.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_search.h"
#include "platform/halt.h"
#include "sysop/add_entries.h"
#include "sysop/edit_entries.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

namespace fs = std::filesystem;

const char* const DizName = "FILE_ID.DIZ";

enum class Added { Yes, WithDiz, AlreadyThere, DizInTheWay };

// As the door's dialogue does it, from inside "files"; back by the way in, should "files"
// be a link to elsewhere.
bool TakeFileIdDiz(FileEntry& entry) {
  std::string home = DosCurrentDirectory();
  CheckDos(DosChangeDir("files"));
  bool found = ExtractFileIdDiz(entry);
  CheckDos(DosChangeDir(home));
  return found;
}

// A FILE_ID.DIZ lying in "files" before the archiver runs is none of the archive's (a
// leftover, or another node's extraction at this moment), yet the extraction would take
// it; the door's sysop sees it at the review, a script would not.
bool DizInTheWay(const std::string& name) {
  std::string program, tail;
  return FileIdDizCommand(name, program, tail) && FileExists(std::string("files\\") + DizName);
}

// The entry for a file in "files" of a name checked already; AlreadyThere when the
// catalogue has one of that name, also one another node added meanwhile.
Added AddByName(const std::string& name, const NewEntryOptions& options,
                const std::string& password) {
  if (DizInTheWay(name)) return Added::DizInTheWay;
  FileEntry entry = NewEntry(name);
  entry.SecLevel = static_cast<int16_t>(options.Level);
  entry.Password = password;
  bool diz = TakeFileIdDiz(entry);
  if (!AddFileEntry(entry)) return Added::AlreadyThere;
  return diz ? Added::WithDiz : Added::Yes;
}

void DizLyingThere(const std::string& name, std::ostream& err) {
  Complain(err, "files/FILE_ID.DIZ is there already and would be taken for " +
                    UpperText(name) + "'s description: move it away first");
}

void NotOfferable(const std::string& name, std::ostream& err) {
  Complain(err, name + ": not a name the door offers (at most 12 ASCII characters, no "
                       "leading dot, blank, wildcard, quote or separator)");
}

void AlreadyCatalogued(const std::string& name, std::ostream& err) {
  Complain(err, UpperText(name) + ": already in the catalogue");
}

bool LiesInFiles(const fs::path& path) {
  std::error_code failed;
  return fs::equivalent(path.parent_path().empty() ? "." : path.parent_path(), "files", failed);
}

// Copied under a name no reader takes for the file, then put in place only where no
// file of that name has come meanwhile: a door never offers half a file, nor loses one.
int CopyIntoFiles(const fs::path& source, const std::string& name, std::ostream& err) {
  if (FileExists("files\\" + name)) {
    Complain(err, "files/" + name + ": already there; add it by its name, or move it away first");
    return ExitUsage;
  }
  fs::path part = fs::path("files") / ("." + name + ".part");
  std::error_code failed;
  fs::copy_file(source, part, fs::copy_options::overwrite_existing, failed);
  if (!failed && renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, ("files/" + name).c_str(),
                           RENAME_NOREPLACE) != 0)
    failed.assign(errno, std::generic_category());
  if (!failed) return ExitDone;
  fs::remove(part);
  Complain(err, source.string() + ": cannot copy it into files/: " + failed.message());
  return failed == std::errc::file_exists ? ExitUsage : ExitFileError;
}

// The name the file has in "files", copied there first when it lies elsewhere.
int PlaceFile(const std::string& given, bool copy, std::string& name, std::ostream& err) {
  fs::path path(given);
  name = path.filename().string();
  if (given.find('/') == std::string::npos) return ExitDone;  // a name in "files"
  std::error_code failed;
  if (!fs::is_regular_file(path, failed)) {
    Complain(err, given + ": " + (failed ? failed.message() : "not a file"));
    return ExitFileError;
  }
  if (LiesInFiles(path)) return ExitDone;
  if (copy) return CopyIntoFiles(path, name, err);
  Complain(err, given + ": not in files/ (give --copy to copy it there)");
  return ExitUsage;
}

int AddOne(const std::string& given, const AddOptions& options, const std::string& password,
           std::ostream& out, std::ostream& err) {
  std::string name = fs::path(given).filename().string();
  if (!OfferableName(name)) {
    NotOfferable(given, err);
    return ExitUsage;
  }
  if (FileEntry found; FindEntry(name, found)) {
    AlreadyCatalogued(name, err);
    return ExitUsage;
  }
  if (int placed = PlaceFile(given, options.Copy, name, err); placed != ExitDone) return placed;
  if (FileOffline(name)) {
    Complain(err, "files/" + name + ": no such file the door can read");
    return ExitFileError;
  }
  Added added = AddByName(name, options.Entry, password);
  if (added == Added::DizInTheWay) {
    DizLyingThere(name, err);
    return ExitFileError;
  }
  if (added == Added::AlreadyThere) {
    AlreadyCatalogued(name, err);
    return ExitUsage;
  }
  out << "added " << UpperText(name)
      << (added == Added::WithDiz ? " (description from FILE_ID.DIZ)" : " (no FILE_ID.DIZ)")
      << '\n';
  return ExitDone;
}

// The ordinary files of "files" by name, but the extraction's own FILE_ID.DIZ and what a
// door's directory walk skips (names with a leading dot).
std::vector<std::string> FilesToImport() {
  std::vector<std::string> names;
  DosSearch search;
  int error = DosFindFirst("files\\*.*", 0, search);
  for (; error == DosOk; error = DosFindNext(search)) {
    const std::string& name = search.Found.Name;
    if (name[0] != '.' && UpperText(name) != DizName) names.push_back(name);
  }
  if (error != ErrNoMoreFiles) RunError(error);
  return names;
}

struct ImportTally {
  int Added = 0;
  int WithDiz = 0;
  int AlreadyThere = 0;
  int Refused = 0;
};

std::string Summary(const ImportTally& tally) {
  return "import: " + std::to_string(tally.Added) + " added (" + std::to_string(tally.WithDiz) +
         " with FILE_ID.DIZ), " + std::to_string(tally.AlreadyThere) + " already catalogued, " +
         std::to_string(tally.Refused) + " refused";
}

}  // namespace

int AddCommand(const AddOptions& options, std::ostream& out, std::ostream& err) {
  std::string password;
  if (!StoredPassword(options.Entry.Password, password, err)) return ExitUsage;
  PrepareCatalogue();
  int outcome = ExitDone;
  for (const std::string& given : options.Files)
    outcome = WorseExit(outcome, AddOne(given, options, password, out, err));
  return outcome;
}

int ImportCommand(const ImportOptions& options, std::ostream& out, std::ostream& err) {
  std::string password;
  if (!StoredPassword(options.Entry.Password, password, err)) return ExitUsage;
  PrepareCatalogue();
  std::vector<std::string> names = FilesToImport();
  std::set<std::string> catalogued = NamesInUse(CatalogueSlots());
  ImportTally tally;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (options.Progress) ShowProgress(err, i, names.size(), name);
    if (catalogued.count(UpperText(name)) != 0) {
      ++tally.AlreadyThere;
      continue;
    }
    if (!OfferableName(name)) {
      if (options.Progress) ClearProgress();
      NotOfferable("files/" + name, err);
      ++tally.Refused;
      continue;
    }
    Added added = AddByName(name, options.Entry, password);
    if (added == Added::DizInTheWay) {
      if (options.Progress) ClearProgress();
      DizLyingThere(name, err);
      ++tally.Refused;
      continue;
    }
    // A second host file whose name differs only in case is one name to the door.
    catalogued.insert(UpperText(name));
    if (added == Added::AlreadyThere) {
      ++tally.AlreadyThere;
      continue;
    }
    ++tally.Added;
    if (added == Added::WithDiz) ++tally.WithDiz;
  }
  if (options.Progress) ClearProgress();
  out << Summary(tally) << '\n';
  return ExitDone;
}
