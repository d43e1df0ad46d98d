// The DOS view of the host: environment, current drive and directory, program files.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/exec/exec.h"
#include "platform/exec/exec_internal.h"
#include "platform/settings.h"

namespace {

// Translates between the host's view of files and variables and the DOS one. Path and COMSPEC
// lookups start at ProgramDirectory, which finds the door's own executable and passes its
// directory through HostToDosPath; that function measures a host path against the configured root
// of drive C and turns the remainder into backslash form. ChildEnvironment stays on the host side:
// it hands a program the host's entries untranslated.
constexpr const char* InstalledProgramsDir = QUARRYBOX_PROGRAMS_DIR;

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Only the first name is raised to upper case, so the second must be given in capitals: "Path"
// matches "PATH".
bool SameName(const std::string& a, const char* b) {
  std::string upper;
  for (char c : a) upper += AsciiUpper(c);
  return upper == b;
}

// An unset variable and an empty one both come back as an empty string.
std::string HostValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// "usr//bin/" as DOS components: "usr\bin".
std::string DosComponents(const std::string& hostPart) {
  std::string dos;
  for (char c : hostPart) {
    if (c != '/') {
      dos += c;
    } else if (!dos.empty() && dos.back() != '\\') {
      dos += '\\';
    }
  }
  if (!dos.empty() && dos.back() == '\\') dos.pop_back();
  return dos;
}

// The part of an absolute host path below the root of drive C; false when outside.
bool BelowRoot(const std::string& hostPath, const std::string& root, std::string& below) {
  if (root.empty()) return false;
  // The root directory needs its own case: the general prefix test would look for "//", which an
  // ordinary absolute path does not start with.
  if (root == "/") {
    below = hostPath.substr(1);
    return true;
  }
  if (hostPath == root) {
    below.clear();
    return true;
  }
  // The slash is part of the comparison so that a sibling is not taken for a child: with root
  // "/srv/dos", "/srv/dosbox/a" is outside.
  if (hostPath.compare(0, root.size() + 1, root + "/") != 0) return false;
  below = hostPath.substr(root.size() + 1);
  return true;
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string text = real;
  free(real);
  return text;
}

std::string DosJoin(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '\\') return dir + name;
  return dir + "\\" + name;
}

std::string DosPathValue() {
  std::vector<std::string> entries;
  std::string own = ProgramDirectory();
  if (!own.empty()) entries.push_back(own);
  std::string host = HostValue("PATH");
  size_t start = 0;
  // For "/a:/b" start goes 0, 3, then 6, past the size of 5, which ends the loop. Empty entries
  // are skipped below, since HostToDosPath would accept one as a relative path.
  while (start <= host.size()) {
    size_t end = host.find(':', start);
    if (end == std::string::npos) end = host.size();
    std::string entry = host.substr(start, end - start);
    std::string dos;
    if (!entry.empty() && HostToDosPath(entry, dos)) entries.push_back(dos);
    start = end + 1;
  }
  std::string value;
  for (const std::string& e : entries) value += (value.empty() ? "" : ";") + e;
  return value;
}

std::string DosComspecValue() {
  std::string host = HostValue("COMSPEC");
  if (!host.empty()) return host;
  std::string own = ProgramDirectory();
  return own.empty() ? std::string() : DosJoin(own, "command.com");
}

}  // namespace

bool HostToDosPath(const std::string& hostPath, std::string& dosPath) {
  if (hostPath.empty() || hostPath[0] != '/') {
    dosPath = DosComponents(hostPath);
    return true;
  }
  const std::string& root = PlatformConfig().DriveC;
  std::string below;
  // The root is tried as configured, then with its links resolved, because a path taken from
  // /proc/self/exe is already resolved and may not begin with the configured spelling.
  if (!BelowRoot(hostPath, root, below) && !BelowRoot(hostPath, RealPath(root), below))
    return false;
  dosPath = "C:\\" + DosComponents(below);
  return true;
}

std::string ProgramDirectory() {
  char buffer[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  std::string exe(buffer, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  std::string dir = slash == 0 ? "/" : exe.substr(0, slash);
  // Installed, the programs live apart from bin/, where an "arj" of ours would stand in
  // for the real one; relative to the door, so that the tree can be moved as a whole.
  struct stat st {};
  std::string installed = dir + "/" + InstalledProgramsDir;
  // Resolved first because DosComponents would carry any ".." through unchanged.
  if (stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) dir = RealPath(installed);
  std::string dos;
  return HostToDosPath(dir, dos) ? dos : std::string();
}

// An inherited QUARRYBOX_LINE is dropped, so the child sees one only when this run's line speaks
// Telnet. DosExec points envp into these strings, so they must outlive the spawn.
std::vector<std::string> ChildEnvironment(bool lineSpeaksTelnet) {
  const std::string line = "QUARRYBOX_LINE=";
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind(line, 0) != 0) entries.push_back(*e);
  if (lineSpeaksTelnet) entries.push_back(line + "telnet");
  return entries;
}

std::string GetEnv(const std::string& name) {
  if (SameName(name, "PATH")) return DosPathValue();
  if (SameName(name, "COMSPEC")) return DosComspecValue();
  return HostValue(name.c_str());
}

char DosCurrentDrive() { return 'C'; }

int DosGetCurrentDir(char drive, std::string& directory) {
  if (AsciiUpper(drive) != 'C') return ErrInvalidDrive;
  std::string current = DosCurrentDirectory();
  if (current.compare(0, 3, "C:\\") != 0) return ErrInvalidDrive;
  directory = current;
  return DosOk;
}

bool DosIsExecutable(const std::string& dosPath) {
  std::string host;
  if (ResolveDosPath(dosPath, host) != DosOk) return false;
  struct stat st;
  // Directories carry execute permission too, hence the regular-file test.
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(host.c_str(), X_OK) == 0;
}

bool DosPathTooLongForHost(const std::string& dosPath) {
  size_t component = 0;
  for (char c : dosPath) {
    component = (c == '\\' || c == '/') ? 0 : component + 1;
    if (component > NAME_MAX) return true;
  }
  // PATH_MAX counts the terminating null, so a length equal to it is already too long.
  return PlatformConfig().DriveC.size() + dosPath.size() >= PATH_MAX;
}
