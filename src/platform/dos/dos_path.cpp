#include "platform/dos/dos_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/dos/dos_dir_index.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path_internal.h"
#include "platform/settings.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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

bool EntryExists(const std::string& hostPath, struct stat& st) {
  return lstat(hostPath.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The spelling under which name exists in dir: its own, its lower case form, or another
// letter case of it as the directory's listing has it (SpellingIn); empty when none.
// The first two need no listing, so a directory whose names are all in lower case is
// never read whole for a lookup.
std::string FindSpelling(const std::string& dir, const std::string& name, struct stat& st) {
  if (EntryExists(Join(dir, name), st)) return name;
  std::string lower = LowerText(name);
  if (lower != name && EntryExists(Join(dir, lower), st)) return lower;
  st.st_mode = 0;
  std::shared_ptr<const DirIndex> index = IndexOf(dir.empty() ? "." : dir);
  return index ? SpellingIn(*index, name) : "";
}

}  // namespace

// This is how "files." finds the directory files.
std::string ResolveDosName(const std::string& dir, const std::string& name, struct stat& found) {
  std::string spelled = FindSpelling(dir, name, found);
  if (!spelled.empty()) return spelled;
  std::string bare = WithoutTrailingDots(name);
  if (bare.empty()) return name;
  spelled = FindSpelling(dir, bare, found);
  return spelled.empty() ? bare : spelled;
}

std::string ResolveDosName(const std::string& dir, const std::string& name) {
  struct stat found;
  return ResolveDosName(dir, name, found);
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
    bool last = i + 1 == parts.size();
    std::string dir = HostText(path);
    // A directory on the way under its own spelling, the usual case, costs one look.
    if (!last && IsDirectory(Join(dir, part))) {
      path.Parts.push_back(part);
      continue;
    }
    path.Parts.push_back(ResolveDosName(dir, part));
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
