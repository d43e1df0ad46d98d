/*
 * Runs a host archive program behind a DOS-style command line and puts the files it extracts into
 * a target directory. The arguments are parsed first, then the archive, the target and the real
 * program are looked up, so that a failed lookup leaves nothing to clear away. The real program
 * unpacks into a fresh temporary directory; its files are collected, reduced to one per DOS name
 * and moved to the target one by one. The temporary directory is then removed whatever the
 * outcome. The exit code is 0 as soon as one file has been moved.
 */
#include "archive_extract.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "dos_args.h"

namespace {

constexpr int ExitNothing = 1;
constexpr int ExitUsage = 2;

// Works on ASCII letters alone and leaves other bytes as they are, whatever the locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string Lower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

void Say(const ArchiverTool& tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", tool.Tool, message.c_str());
  std::fflush(stderr);
}

struct Request {
  std::string Archive;  // DOS names, as given
  std::vector<std::string> Names;
  std::string Target = ".";
};

// Decides whether an argument is the target or a wanted file. A trailing separator or a bare drive
// such as "C:" is enough; a plain name counts as a directory if one exists under it. The argument
// must not be empty, because back() needs a character; ParseLine skips empty ones first.
bool NamesDirectory(const std::string& arg) {
  if (arg == "." || arg == ".." || arg.back() == '\\' || arg.back() == '/') return true;
  if (arg.size() == 2 && arg[1] == ':') return true;
  std::string host;
  struct stat st;
  return DosToHostPath(arg, host) && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Overwriting without a question is all these adapters do, so the archivers' switches
// for it are taken and ignored.
bool IgnoredSwitch(const std::string& arg) {
  return SameIgnoringCase(arg, "-o") || SameIgnoringCase(arg, "-y");
}

// The first argument that is not a switch is the archive; later ones are the target or wanted
// names, in any order. "GAMES.ZIP README.TXT C:\TEMP\" after the command gives one name and the
// target C:\TEMP\. An unknown switch, a second directory or a missing archive returns false, which
// the caller answers with the usage line.
bool ParseLine(const ArchiverTool& tool, const std::vector<std::string>& args, Request& request) {
  size_t i = 0;
  if (i < args.size() && SameIgnoringCase(args[i], tool.Command)) {
    // Where the command is optional and absent, nothing is skipped and the first argument is
    // already the archive.
    ++i;
  } else if (!tool.CommandOptional) {
    return false;
  }
  bool targetGiven = false;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty()) continue;
    if (arg[0] == '-') {
      if (!IgnoredSwitch(arg)) return false;
    } else if (request.Archive.empty()) {
      request.Archive = arg;
    } else if (NamesDirectory(arg)) {
      if (targetGiven) return false;
      request.Target = arg;
      targetGiven = true;
    } else {
      request.Names.push_back(arg);
    }
  }
  return !request.Archive.empty();
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FindArchive(const ArchiverTool& tool, const std::string& dosName, std::string& host) {
  if (DosToHostPath(dosName, host) && IsRegularFile(host)) return true;
  // The dot is looked for after the last separator, so that one in a directory name does not
  // count: "A.B\GAMES" still gets the default extension. A name that has an extension is not tried
  // with a second one.
  size_t base = dosName.find_last_of("\\/:");
  bool hasExtension = dosName.find('.', base == std::string::npos ? 0 : base + 1) !=
                      std::string::npos;
  return !hasExtension && DosToHostPath(dosName + tool.DefaultExtension, host) &&
         IsRegularFile(host);
}

// The real program with no keyboard (a question would wait for ever) and its chatter
// on standard error, away from the door's screen handle. A signal sent to the adapter
// alone is passed on, so that the temporary directory is still cleared after it ends.
int RunReal(const std::vector<std::string>& argv) {
  return RunChild(argv, [] {
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    dup2(2, 1);
  });
}

struct Extracted {
  std::string Name;
  std::string Path;
  int Depth = 0;  // directories of the archive above it
};

// Appends the regular files of the tree to files, counting how deep each lies. A directory that
// cannot be opened adds nothing.
void CollectFiles(const std::string& dir, int depth, std::vector<Extracted>& files) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    // lstat does not follow symbolic links, so a link is neither a directory nor a regular file
    // here and is left out.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      CollectFiles(path, depth + 1, files);
    } else if (S_ISREG(st.st_mode)) {
      files.push_back({name, path, depth});
    }
  }
  closedir(d);
}

void RemoveTree(const std::string& path) {
  struct stat st;
  // With lstat a link is itself unlinked, and what it points to stays. The contents must go first,
  // since rmdir removes only empty directories.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// One file per wanted name: where the archive held several of that name (in different
// directories, or differing only in case), the one nearest the top, then the byte-wise
// first.
std::vector<Extracted> Choose(std::vector<Extracted> files, const std::vector<std::string>& names) {
  std::vector<std::string> patterns = names.empty() ? std::vector<std::string>{"*.*"} : names;
  std::sort(files.begin(), files.end(),
            [](const Extracted& a, const Extracted& b) {
              // Depth counts before the name, so README.TXT at the top wins over docs/readme.txt.
              // At equal depth, README.TXT comes before readme.txt in byte order.
              return a.Depth != b.Depth ? a.Depth < b.Depth : a.Name < b.Name;
            });
  std::map<std::string, Extracted> chosen;
  for (const Extracted& file : files) {
    // A name that DOS would read as a path could climb out of the target directory.
    if (file.Name.find('\\') != std::string::npos || file.Name.find(':') != std::string::npos)
      continue;
    bool wanted = std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
      return DosNameMatches(p, file.Name);
    });
    // emplace keeps the entry that is already there, so the first file in the sorted order wins
    // for each lower-case name.
    if (wanted) chosen.emplace(Lower(file.Name), file);
  }
  std::vector<Extracted> result;
  for (auto& [key, file] : chosen) result.push_back(file);
  return result;
}

bool CopyFile(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY);
  if (in < 0) return false;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  bool ok = out >= 0;
  char buffer[65536];
  ssize_t n;
  while (ok && (n = read(in, buffer, sizeof buffer)) > 0) ok = write(out, buffer, n) == n;
  // The loop ends with n at 0 at the end of the file and at -1 after a read error, so just the
  // first counts as a complete copy.
  ok = ok && n == 0;
  close(in);
  // A delayed write error may show up only when the file is closed.
  if (out >= 0 && close(out) != 0) ok = false;
  return ok;
}

std::string DosJoin(const std::string& dir, const std::string& name) {
  // Nothing is put between a drive and the name: "C:" + "A.TXT" stays relative to that drive's
  // current directory, while a backslash would point to its root.
  if (dir.back() == '\\' || dir.back() == '/' || dir.back() == ':') return dir + name;
  return dir + "\\" + name;
}

// Into the target under the spelling an existing file of that name has, so that no
// second file differing only in case appears beside it.
bool MoveInto(const ArchiverTool& tool, const Extracted& file, const std::string& target) {
  std::string destination;
  if (!DosToHostPath(DosJoin(target, file.Name), destination)) return false;
  if (IsDirectory(destination)) {
    Say(tool, destination + " is a directory; " + file.Name + " left out");
    return false;
  }
  // rename replaces an existing file but works only within one file system. Across file systems it
  // fails with EXDEV and the contents are copied; the source then stays behind until the temporary
  // tree is removed.
  if (rename(file.Path.c_str(), destination.c_str()) == 0) {
    // The mask can be read only by setting it, so it is put back at once. A renamed file keeps the
    // mode it was extracted with, and chmod gives it that of a newly created file: 0644 under a
    // mask of 022.
    mode_t mask = umask(0);
    umask(mask);
    chmod(destination.c_str(), 0666 & ~mask);
    return true;
  }
  if (errno == EXDEV && CopyFile(file.Path, destination)) return true;
  Say(tool, "cannot write " + destination + ": " + std::strerror(errno));
  unlink(destination.c_str());
  return false;
}

std::string TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as not set.
  return tmp && *tmp ? tmp : "/tmp";
}

int ExtractAndMove(const ArchiverTool& tool, const Request& request, const std::string& real,
                   const std::string& archive, const std::string& target) {
  std::string temp = TempRoot() + "/qbox-" + tool.Tool + "-XXXXXX";
  // mkdtemp writes the generated name over the six X's in place, so from here on temp holds the
  // path of the real directory.
  if (!mkdtemp(temp.data())) {
    Say(tool, "cannot make a temporary directory in " + TempRoot());
    return ExitNothing;
  }
  std::vector<std::string> argv = tool.ExtractLine(real, archive, request.Names, temp);
  AnnounceRun(tool.Tool, argv);
  int code = RunReal(argv);
  int moved = 0;
  // Asked before the exit code is judged, so that files from an interrupted run are not moved.
  // Exit codes listed in WarningExits are treated like 0.
  if (ChildInterrupted()) {
    Say(tool, "interrupted");
  } else if (code != 0 && std::find(tool.WarningExits.begin(), tool.WarningExits.end(), code) ==
                              tool.WarningExits.end()) {
    Say(tool, std::string(tool.RealProgram) + " ended with exit code " + std::to_string(code));
  } else {
    std::vector<Extracted> files;
    CollectFiles(temp, 0, files);
    for (const Extracted& file : Choose(files, request.Names))
      moved += MoveInto(tool, file, target);
  }
  // Reached after an interrupted, failed or successful run alike. The files have to be moved
  // before this, as whatever is still in the directory is deleted.
  RemoveTree(temp);
  if (moved > 0) return 0;
  std::string wanted;
  for (const std::string& name : request.Names) wanted += " " + name;
  Say(tool, "nothing extracted:" + (wanted.empty() ? std::string(" no files") : wanted) +
                " in " + request.Archive);
  return ExitNothing;
}

}  // namespace

// Compares without regard to ASCII case; * stands for any run of characters and ? for exactly one.
// "*.*" matches any name, even one without a dot.
bool DosNameMatches(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*") return true;
  size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string::npos) {
      // On a mismatch the last * takes one more character and matching resumes behind it. With
      // "*.zip" and "a.b.zip" the first dot matches but b is not z, so the * grows until it covers
      // "a.b". A later * replaces the remembered one, so earlier ones are not tried again.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left over at the end match nothing and have been skipped; other pattern characters still
  // remaining mean that the name was too short.
  return p == pattern.size();
}

int RunArchiverTool(const ArchiverTool& tool, int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Request request;
  if (!ParseLine(tool, args, request)) {
    Say(tool, std::string("usage: ") + tool.Tool + " " + tool.Command +
                  " ARCHIVE [NAME...] [DIRECTORY\\]");
    return ExitUsage;
  }
  std::string archive, target;
  if (!FindArchive(tool, request.Archive, archive)) {
    Say(tool, "archive " + request.Archive + " not found");
    return ExitNothing;
  }
  // The target must already exist; it is not created.
  if (!DosToHostPath(request.Target, target) || !IsDirectory(target)) {
    Say(tool, "directory " + request.Target + " not found");
    return ExitNothing;
  }
  std::string real = FindHostProgram(tool.RealProgram);
  if (real.empty()) FailMissing(tool.Tool, std::string("the program ") + tool.RealProgram);
  return ExtractAndMove(tool, request, real, archive, target);
}
