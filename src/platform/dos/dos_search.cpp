#include "platform/dos/dos_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/dos/dos_dir_index.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_path_internal.h"
#include "platform/settings.h"

// Host names are long, so the 8.3 match is taken part by part: pattern and name are
// split at their last dot into base and extension (no dot: an empty extension, "." and
// ".." are all base), and the two bases and the two extensions are matched separately.
// In each part "*" matches any run of characters and "?" one character, or none once the
// name's part has run out, as a blank-padded DOS name lets it. So "*.*" matches every
// name, "*.ZIP" matches games.zip, "*" and "*." only names without an extension, and a
// name without wildcards only itself, in any case.

namespace {

constexpr size_t NoStar = std::string_view::npos;

bool MatchPart(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = NoStar, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (star != NoStar) {
      p = star + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

struct NameParts {
  std::string_view Base, Ext;
};

NameParts SplitAtLastDot(std::string_view name) {
  if (name == "." || name == "..") return {name, {}};
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool HasWildcards(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool SameEntry(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Ordinary, read-only and archive entries are always found; the others only when asked.
bool Admitted(uint8_t entry, uint8_t filter) {
  return (entry & (AttrHidden | AttrSystem | AttrDirectory) & ~filter) == 0;
}

// Sorted, so that a search finds the same entries in the same order on every host.
int MatchingNames(const std::string& dir, const std::string& pattern,
                  std::vector<std::string>& names) {
  if (!HasWildcards(pattern) && pattern != "." && pattern != "..") {
    // One entry at most: the one a path of that name resolves to.
    std::string name = ResolveDosName(dir, pattern);
    struct stat st;
    if (lstat(Join(dir, name).c_str(), &st) == 0) names.push_back(name);
    return DosOk;
  }
  DIR* d = opendir(dir.c_str());
  if (!d) return errno == ENOENT || errno == ENOTDIR ? ErrPathNotFound : DosErrorFromErrno(errno);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != ".." && DosWildcardMatch(pattern, name)) names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return DosOk;
}

// DOS lists "." and ".." in every directory but the root.
void AddDotEntries(const std::string& dir, const std::string& pattern, uint8_t filter,
                   std::vector<DosFoundEntry>& entries) {
  if (!(filter & AttrDirectory) || SameEntry(dir, PlatformConfig().DriveC)) return;
  for (const char* dots : {".", ".."}) {
    if (DosWildcardMatch(pattern, dots)) entries.push_back({dots, AttrDirectory, 0});
  }
}

bool SplitPattern(const std::string& pattern, std::string& dirPart, std::string& namePart) {
  size_t cut = pattern.find_last_of("\\/");
  if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
  dirPart = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
  namePart = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  return !pattern.empty();
}

int TakeNext(DosSearch& search) {
  if (search.Next >= search.Entries.size()) return ErrNoMoreFiles;
  search.Found = search.Entries[search.Next++];
  return DosOk;
}

}  // namespace

bool DosWildcardMatch(const std::string& pattern, const std::string& name) {
  NameParts p = SplitAtLastDot(pattern);
  NameParts n = SplitAtLastDot(name);
  return MatchPart(p.Base, n.Base) && MatchPart(p.Ext, n.Ext);
}

// A pattern that matches nothing gives ErrNoMoreFiles, as FindNext would, rather than
// the ErrFileNotFound some DOS versions gave on the first call.
int DosFindFirst(const std::string& pattern, uint8_t attributes, DosSearch& search) {
  search = DosSearch{};
  std::string dirPart, namePart, dir = ".";
  if (!SplitPattern(pattern, dirPart, namePart)) return NoteDosError(ErrPathNotFound);
  if (!dirPart.empty()) {
    if (int err = ResolveDosPath(dirPart, dir)) return NoteDosError(err, pattern, ENOENT);
  }
  if (!IsDirectory(dir)) return NoteDosError(ErrPathNotFound, dir, ENOENT);

  std::vector<std::string> names;
  if (int err = MatchingNames(dir, namePart, names)) return NoteDosError(err, dir, errno);
  AddDotEntries(dir, namePart, attributes, search.Entries);
  for (const std::string& name : names) {
    DosFoundEntry entry{name, 0, 0};
    if (HostEntryAttributes(Join(dir, name), entry.Attributes, entry.Size) != DosOk) continue;
    if (Admitted(entry.Attributes, attributes)) search.Entries.push_back(entry);
  }
  int err = TakeNext(search);
  return NoteDosError(err, Join(dir, namePart), ENOENT);
}

int DosFindNext(DosSearch& search) { return NoteDosError(TakeNext(search)); }
