#include "platform/dos/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path_internal.h"
#include "platform/settings.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Only ASCII letters have a case; other bytes (code page 437 or UTF-8) are compared as
// they are.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The host path so far: a base ("" for the current directory, else the drive's host
// directory) and the components below it.
struct HostPath {
  std::string Base;
  std::vector<std::string> Parts;
};

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string HostText(const HostPath& path) {
  std::string text = path.Base;
  for (const std::string& part : path.Parts) text = Join(text, part);
  return text.empty() ? "." : text;
}

bool EntryExists(const std::string& hostPath) {
  struct stat st;
  return lstat(hostPath.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of one directory by their lower-case names, kept while the directory is
// unchanged, so that looking up many names that are not spelled as on disk (a listing
// of offline files, say) reads a large directory once instead of once per name.
struct DirIndex {
  std::string Dir;
  dev_t Device = 0;
  ino_t Inode = 0;
  timespec Modified{};
  std::unordered_map<std::string, std::string> Spelling;  // lower case -> first entry
};

std::string LowerText(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A directory changed within the last two seconds may change again within the same
// timestamp granule without its time moving, so its listing is not kept.
bool SettledSince(const timespec& modified) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - modified.tv_sec >= 2;
}

const DirIndex* IndexOf(const std::string& dir) {
  static DirIndex index;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return nullptr;
  if (index.Dir == dir && index.Device == st.st_dev && index.Inode == st.st_ino &&
      SameTime(index.Modified, st.st_mtim))
    return &index;
  DIR* d = opendir(dir.c_str());
  if (!d) return nullptr;
  DirIndex fresh;
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    std::string& best = fresh.Spelling[LowerText(entry)];
    if (best.empty() || entry < best) best = entry;
  }
  closedir(d);
  fresh.Dir = dir;
  fresh.Device = st.st_dev;
  fresh.Inode = st.st_ino;
  fresh.Modified = SettledSince(st.st_mtim) ? st.st_mtim : timespec{-1, -1};
  index = std::move(fresh);
  return &index;
}

// The spelling under which name exists in dir: the same spelling if there is one,
// else the byte-wise first entry equal without regard to case; empty when none.
std::string FindSpelling(const std::string& dir, const std::string& name) {
  if (EntryExists(Join(dir, name))) return name;
  const DirIndex* index = IndexOf(dir.empty() ? "." : dir);
  if (!index) return "";
  auto found = index->Spelling.find(LowerText(name));
  return found == index->Spelling.end() ? "" : found->second;
}

// DOS reads "NAME." as NAME with an empty extension, so a trailing dot that no entry
// carries is dropped (this is how "files." finds the directory files).
}  // namespace

std::string ResolveDosName(const std::string& dir, const std::string& name) {
  std::string spelled = FindSpelling(dir, name);
  if (!spelled.empty()) return spelled;
  size_t end = name.find_last_not_of('.');
  if (end == std::string::npos || end + 1 == name.size()) return name;
  std::string bare = name.substr(0, end + 1);
  spelled = FindSpelling(dir, bare);
  return spelled.empty() ? bare : spelled;
}

namespace {

std::vector<std::string> SplitComponents(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// ".." climbs one level. Above the drive root there is nothing (DOS refuses it); above
// the current directory the host's own ".." is kept.
int ClimbUp(HostPath& path) {
  bool canPop = !path.Parts.empty() && path.Parts.back() != "..";
  if (canPop) {
    path.Parts.pop_back();
  } else if (path.Base.empty()) {
    path.Parts.push_back("..");
  } else {
    return ErrPathNotFound;
  }
  return DosOk;
}

}  // namespace

int ResolveDosPath(const std::string& dosPath, std::string& hostPath) {
  if (dosPath.empty()) return ErrPathNotFound;
  std::string rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (AsciiLower(rest[0]) != 'c') return ErrInvalidDrive;
    rest = rest.substr(2);
  }
  HostPath path;
  if (!rest.empty() && IsSeparator(rest[0])) path.Base = PlatformConfig().DriveC;

  std::vector<std::string> parts = SplitComponents(rest);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (int err = ClimbUp(path)) return err;
      continue;
    }
    path.Parts.push_back(ResolveDosName(HostText(path), part));
    bool last = i + 1 == parts.size();
    if (!last && !IsDirectory(HostText(path))) return ErrPathNotFound;
  }
  hostPath = HostText(path);
  return DosOk;
}

std::string DosCurrentDirectory() {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return "C:\\";
  std::string cwd = buffer;
  std::string root = PlatformConfig().DriveC;
  if (char* real = realpath(root.c_str(), nullptr)) {
    root = real;
    free(real);
  }
  std::string below;
  if (root == "/") {
    below = cwd.substr(1);
  } else if (cwd == root) {
    below = "";
  } else if (cwd.compare(0, root.size() + 1, root + "/") == 0) {
    below = cwd.substr(root.size() + 1);
  } else {
    return cwd;
  }
  for (char& c : below) {
    if (c == '/') c = '\\';
  }
  return "C:\\" + below;
}
