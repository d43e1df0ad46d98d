/*
 * Turns DOS names into host paths through the door's own resolver, looks up host programs, and
 * runs them either in place of this process or as a child. Nothing here searches PATH at the exec
 * itself, so a caller first gets a full path from FindHostProgram and passes it as argv[0]. While
 * a child runs, two variables are shared between RunChild and the signal handler, which allows for
 * one child at a time. Failures to find or start a program end in the shell's codes 126 and 127.
 */
#include "dos_args.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_search.h"

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// An adapter named as the real program ("arj", "lha") on a PATH that leads to its own
// directory would otherwise run itself.
bool IsThisProgram(const std::string& path) {
  // Device and inode are compared instead of path text, so a link to this program under another
  // name is recognised too.
  struct stat self, other;
  return stat("/proc/self/exe", &self) == 0 && stat(path.c_str(), &other) == 0 &&
         self.st_dev == other.st_dev && self.st_ino == other.st_ino;
}

std::string DirectoryPart(const std::string& dosPattern) {
  // The separator stays on, so a found name can be appended directly: "C:\DL\*.ZIP" gives
  // "C:\DL\", "C:*.ZIP" gives "C:", and "*.ZIP" gives an empty string.
  size_t cut = dosPattern.find_last_of("\\/");
  if (cut == std::string::npos && dosPattern.size() >= 2 && dosPattern[1] == ':') cut = 1;
  return cut == std::string::npos ? "" : dosPattern.substr(0, cut + 1);
}

volatile sig_atomic_t ChildPid = 0;
volatile sig_atomic_t Interrupted = 0;

void PassSignalOn(int signal) {
  Interrupted = 1;
  // Without the test for a positive number, kill would take 0 as this whole process group.
  if (ChildPid > 0) kill(ChildPid, signal);
}

void SetEndingSignals(void (*handler)(int)) {
  // The zeroed flags leave SA_RESTART out, so a signal can break off a waiting waitpid with EINTR.
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

}  // namespace

bool HasDosWildcards(const std::string& text) {
  return text.find_first_of("*?") != std::string::npos;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
  // Keeps the unsigned subtraction below from wrapping round when the suffix is the longer one.
  if (text.size() < suffix.size()) return false;
  size_t start = text.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i)
    if (AsciiLower(text[start + i]) != AsciiLower(suffix[i])) return false;
  return true;
}

bool DosToHostPath(const std::string& dosPath, std::string& hostPath) {
  return ResolveDosPath(dosPath, hostPath) == DosOk;
}

std::vector<std::string> ExpandDosFiles(const std::string& dosPattern) {
  std::vector<std::string> files;
  DosSearch search;
  std::string dir = DirectoryPart(dosPattern);
  int err = DosFindFirst(dosPattern, AttrReadOnly | AttrHidden | AttrSystem, search);
  for (; err == DosOk; err = DosFindNext(search)) {
    if (search.Found.Attributes & AttrDirectory) continue;
    std::string host;
    if (DosToHostPath(dir + search.Found.Name, host)) files.push_back(host);
  }
  return files;
}

std::string FindHostProgram(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // With "/usr/bin:/bin", 13 characters long, start goes 0, 9, 14 and the loop ends.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    // An empty or relative entry would search the current directory: "files" when the
    // door extracts a FILE_ID.DIZ, whose files are the catalogue's and no programs.
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate) && !IsThisProgram(candidate)) return candidate;
  }
  return "";
}

void AnnounceRun(const std::string& tool, const std::vector<std::string>& argv) {
  std::string line = tool + ": runs";
  for (const std::string& a : argv) line += " " + a;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void RunOrFail(const std::string& tool, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  int code = errno == ENOENT ? 127 : 126;
  std::fprintf(stderr, "%s: cannot run %s: %s\n", tool.c_str(), argv[0].c_str(),
               std::strerror(errno));
  std::exit(code);
}

void FailMissing(const std::string& tool, const std::string& what) {
  std::fprintf(stderr, "%s: %s not found\n", tool.c_str(), what.c_str());
  std::exit(127);
}

int RunChild(const std::vector<std::string>& argv, const std::function<void()>& prepare) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Interrupted = 0;
  SetEndingSignals(PassSignalOn);
  pid_t pid = fork();
  if (pid == 0) {
    // The forked child inherits PassSignalOn, which would swallow a signal arriving while prepare
    // runs.
    SetEndingSignals(SIG_DFL);
    if (prepare) prepare();
    execv(args[0], args.data());
    // _exit skips the exit handlers and the flushing of output buffers copied from the parent,
    // which would otherwise be written twice.
    _exit(127);
  }
  if (pid < 0) return 127;
  ChildPid = pid;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Once the child is reaped its number may be reused, so a late signal must find no child here.
  ChildPid = 0;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

bool ChildInterrupted() { return Interrupted != 0; }

void ReportChildFailure(const std::string& tool, const std::string& what, int code) {
  // Undoes RunChild's coding: 143 is reported as signal 15, while 128 itself still counts as an
  // exit code.
  std::string ending = code > 128 ? "by signal " + std::to_string(code - 128)
                                  : "with exit code " + std::to_string(code);
  std::fprintf(stderr, "%s: %s ended %s\n", tool.c_str(), what.c_str(), ending.c_str());
  std::fflush(stderr);
}
