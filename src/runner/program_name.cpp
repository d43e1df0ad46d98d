// A program name taken apart as the DOS command interpreter does, on the platform's
// drive C and its host names.
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/exec/exec.h"
#include "runner/program_search.h"

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool OnlyDots(const std::string& text) {
  return !text.empty() && text.find_first_not_of('.') == std::string::npos;
}

// Empty parts are dropped, so leading, doubled and trailing separators leave no trace: "\A\\B\"
// gives "A" and "B".
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (!IsSeparator(c)) {
      part += c;
      continue;
    }
    if (!part.empty()) parts.push_back(part);
    part.clear();
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The directory part from the root, without asking the file system: "." stays, ".."
// climbs one level, "..." two, and so on. False above the root.
bool AbsoluteDirectory(const std::string& current, const std::string& dir, std::string& out) {
  std::vector<std::string> parts;
  // A relative part, the empty one included, builds on the current directory, whose first two
  // characters (drive and colon) are cut off.
  if (dir.empty() || !IsSeparator(dir[0])) parts = Components(current.substr(2));
  for (const std::string& part : Components(dir)) {
    if (part == ".") continue;
    if (OnlyDots(part)) {
      // The count starts at 1 because n dots climb n - 1 levels: "..." pops two parts, and fails
      // if only one is left.
      for (size_t up = 1; up < part.size(); ++up) {
        if (parts.empty()) return false;
        parts.pop_back();
      }
      continue;
    }
    parts.push_back(part);
  }
  out.assign(1, '\\');
  for (const std::string& part : parts) {
    out += part;
    out += '\\';
  }
  return true;
}

int CheckDirectory(const ProgramName& p) {
  std::string path = std::string(1, p.Drive) + ":" + p.Directory;
  if (DosPathTooLongForHost(path)) return NamePathTooLong;
  if (path.size() > 3) path.pop_back();  // "C:\BIN", the root stays "C:\"
  uint8_t attributes = 0;
  int err = DosGetAttributes(path, attributes);
  // Tested before the general error below, which would otherwise report an unready drive as an
  // invalid path.
  if (err == ErrDriveNotReady || err == ErrDiskReadError) return NameDriveNotReady;
  if (err || !(attributes & AttrDirectory)) return NameInvalidPath;
  return 0;
}

bool IsFile(const std::string& path) {
  uint8_t attributes = 0;
  return DosGetAttributes(path, attributes) == DosOk && !(attributes & AttrDirectory);
}

void SplitFileName(const std::string& file, ProgramName& p) {
  // The first dot splits, not the last: "A.B.C" becomes "A" and ".B.C". Without a dot the whole
  // text is the name.
  size_t dot = file.find('.');
  p.Name = file.substr(0, dot);
  p.Extension = dot == std::string::npos ? "" : file.substr(dot);
  p.HasFileName = !p.Name.empty();
  p.HasExtension = !p.Extension.empty();
  p.Wildcard = (p.Name + p.Extension).find_first_of("?*") != std::string::npos;
}

}  // namespace

// On an error p is only partly filled, and FullPath is still empty. With "C:\BBS" current,
// "..\UTIL\X.EXE" gives Directory "\UTIL\", Name "X" and Extension ".EXE".
int ParseProgramName(const std::string& text, ProgramName& p) {
  p = ProgramName{};
  size_t first = text.find_first_not_of(" \t");
  std::string rest = first == std::string::npos ? "" : text.substr(first);
  p.Drive = DosCurrentDrive();
  if (rest.size() >= 2 && rest[1] == ':') {
    p.Drive = Upper(rest[0]);
    // The range spans 32 codes, so the six characters after "Z" pass here too and are left to
    // DosGetCurrentDir to accept or refuse.
    if (p.Drive < 'A' || p.Drive > '`') return NameInvalidDriveLetter;
    p.HasDrive = true;
    rest = rest.substr(2);
  }
  std::string current;
  if (DosGetCurrentDir(p.Drive, current)) return NameInvalidDrive;

  size_t sep = rest.find_last_of("\\/");
  // The separator stays on, so that "\X" yields the directory "\" rather than an empty one, which
  // would mean the current directory.
  std::string dir = sep == std::string::npos ? "" : rest.substr(0, sep + 1);
  std::string file = sep == std::string::npos ? rest : rest.substr(sep + 1);
  // A last part made only of dots is a directory: "BIN\.." moves to dir and leaves no file name.
  // Other names with a leading dot are refused.
  if (!file.empty() && file[0] == '.') {
    if (!OnlyDots(file)) return NameInvalid;
    dir += file;
    file.clear();
  }
  p.HasDirectory = !dir.empty();
  if (!AbsoluteDirectory(current, dir, p.Directory)) return NameInvalidPath;
  // Without a directory part the current directory is used as it stands, unchecked.
  if (p.HasDirectory) {
    if (int err = CheckDirectory(p)) return err;
  }
  SplitFileName(file, p);
  p.FullPath = std::string(1, p.Drive) + ":" + p.Directory + p.Name + p.Extension;
  p.Exists = !p.Wildcard && p.HasFileName && IsFile(p.FullPath);
  return 0;
}

int TryExtensions(std::string& path) {
  // A host program file needs no extension; it must be one the host would run.
  if (IsFile(path) && DosIsExecutable(path)) return KindProgram;
  struct Candidate {
    const char* Extension;
    int Kind;
  };
  constexpr Candidate Candidates[] = {{".COM", KindProgram}, {".EXE", KindProgram},
                                      {".BAT", KindBatch}};
  for (const Candidate& c : Candidates) {
    if (IsFile(path + c.Extension)) {
      path += c.Extension;
      return c.Kind;
    }
  }
  return KindNotFound;
}
