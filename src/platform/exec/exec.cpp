// Program start: the child's handles 0 to 4 as DOS gives them, the redirections over
// them, a console of its own, never a shell in between.
#include "platform/exec/exec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/exec/exec_internal.h"
#include "platform/pc/serial_ports.h"

namespace {

constexpr int HandleCount = 5;
constexpr int ErrInvalidFormat = 11;
// A program's report of why it failed is its last few lines.
constexpr size_t ErrorLineCount = 3;

// Descriptors the door opened for one run, closed again afterwards.
struct RunFiles {
  int Redirected[3] = {-1, -1, -1};
  int Null = -1;
  int ErrorPipe = -1;  // the program's end of its standard error's passage
  ProgramConsole Console;
};

struct ChildHandles {
  int Source[HandleCount] = {-1, -1, -1, -1, -1};
  int Line = -1;     // the caller's line, watched for a hang-up
  int Console = -1;  // the program's console, its controlling terminal
};

std::vector<std::string> SplitTail(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

int OpenAppending(const std::string& name, DosFile& file) {
  int err = DosOpen(name, AccessReadWrite, file);
  if (err == ErrFileNotFound) return DosCreate(name, file);
  if (err) return err;
  int32_t end;
  if ((err = DosSeekEnd(file, end))) (void)DosClose(file);  // the seek's error is reported
  return err;
}

int OpenTarget(int handle, const std::string& target, int& fd) {
  DosFile file;
  int err;
  if (handle == 0) {
    err = DosOpen(target, AccessRead, file);
  } else if (!target.empty() && target[0] == '>') {
    err = OpenAppending(target.substr(1), file);
  } else {
    err = DosCreate(target, file);
  }
  fd = err ? -1 : file.Fd;
  return err;
}

void CloseRunFiles(RunFiles& files) {
  for (int& fd : files.Redirected) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  for (int* fd : {&files.Null, &files.ErrorPipe}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  CloseProgramConsole(files.Console);
}

// Input, output, error in this order; the first error undoes the ones before it.
int OpenRedirections(const DosExecRequest& request, RunFiles& files) {
  const std::string* targets[3] = {&request.Input, &request.Output, &request.Error};
  for (int h = 0; h < 3; ++h) {
    if (targets[h]->empty()) continue;
    if (int err = OpenTarget(h, *targets[h], files.Redirected[h])) {
      CloseRunFiles(files);
      return err;
    }
  }
  return DosOk;
}

ChildHandles ChooseHandles(const DosExecRequest& request, const RunFiles& files) {
  ChildHandles h;
  const ProgramConsole& console = files.Console;
  int screen = console.Slave >= 0 ? console.Slave : files.Null;
  // Keys only where a sysop is there to type them; else the program reads an end.
  int keys = console.KeysFd >= 0 ? screen : files.Null;
  int errors = files.ErrorPipe >= 0 ? files.ErrorPipe : screen;
  int standard[3] = {keys, screen, errors};
  int line = request.AuxPort >= 1 && request.AuxPort <= 4 ? ComLineFd(request.AuxPort) : -1;
  for (int i = 0; i < 3; ++i)
    h.Source[i] = files.Redirected[i] >= 0 ? files.Redirected[i] : standard[i];
  h.Source[3] = line >= 0 ? line : files.Null;
  h.Line = line;
  h.Source[4] = files.Null;
  h.Console = console.Slave;
  return h;
}

void DefaultSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
    sigaction(s, &action, nullptr);
}

[[noreturn]] void ChildFailed(int report) {
  int code = errno;
  (void)!write(report, &code, sizeof code);
  _exit(127);
}

// After fork: only async-signal-safe calls from here to the exec.
[[noreturn]] void StartChild(const ChildHandles& h, int report, const char* path,
                             char* const argv[], char* const envp[]) {
  // A session of its own with its console as the controlling terminal: job control for
  // the shell, and none of the door's terminals is the program's to be stopped on.
  setsid();
  if (h.Console >= 0) ioctl(h.Console, TIOCSCTTY, 0);
  DefaultSignals();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Everything the child keeps goes above 4 first, so that no dup2 below overwrites a
  // source still to be placed.
  report = fcntl(report, F_DUPFD_CLOEXEC, HandleCount);
  if (report < 0) _exit(127);
  int moved[HandleCount];
  for (int i = 0; i < HandleCount; ++i)
    if ((moved[i] = fcntl(h.Source[i], F_DUPFD, HandleCount)) < 0) ChildFailed(report);
  for (int i = 0; i < HandleCount; ++i)
    if (dup2(moved[i], i) < 0) ChildFailed(report);
  close_range(HandleCount, static_cast<unsigned>(report - 1), 0);
  close_range(static_cast<unsigned>(report + 1), ~0U, 0);
  execve(path, argv, envp);
  ChildFailed(report);
}

DosExecResult NotRun(DosExecOutcome outcome, int dosError) {
  DosExecResult result;
  result.Outcome = outcome;
  result.DosError = dosError;
  return result;
}

int ExecError(int hostErrno) {
  return hostErrno == ENOEXEC ? ErrInvalidFormat : DosErrorFromErrno(hostErrno);
}

// The stop signals and the resize stay blocked from before the fork until the wait is
// over, so that none slips past the wait's check (the child unblocks them for itself).
sigset_t BlockWaitSignals() {
  sigset_t stops, old;
  sigemptyset(&stops);
  for (int s : {SIGHUP, SIGINT, SIGTERM, SIGWINCH}) sigaddset(&stops, s);
  sigprocmask(SIG_BLOCK, &stops, &old);
  return old;
}

void SetResult(int status, DosExecResult& result) {
  result.Outcome = ExecRan;
  if (WIFSIGNALED(status)) {
    int signal = WTERMSIG(status);
    result.TerminationType = signal == SIGINT ? 1 : 2;
    result.ExitCode = (128 + signal) & 0xFF;
  } else {
    result.TerminationType = 0;
    result.ExitCode = WEXITSTATUS(status);
  }
}

void Spawn(const std::string& path, char* const argv[], char* const envp[],
           const ChildHandles& h, ChildWatch& watch, RunFiles& files, DosExecResult& result) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result = NotRun(ExecFailed, ExecError(errno));
    return;
  }
  sigset_t old = BlockWaitSignals();
  pid_t pid = fork();
  int forkErrno = errno;
  if (pid == 0) StartChild(h, report[1], path.c_str(), argv, envp);
  close(report[1]);
  // Only the program holds its ends now: its passage and its console end with it.
  if (files.ErrorPipe >= 0) close(files.ErrorPipe);
  files.ErrorPipe = -1;
  ProgramStarted(files.Console);
  if (pid < 0) {
    result = NotRun(ExecFailed, ExecError(forkErrno));
  } else {
    int code = 0;
    ssize_t n;
    while ((n = read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
    }
    int status = 0;
    if (n == static_cast<ssize_t>(sizeof code)) {
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result = NotRun(ExecFailed, ExecError(code));
    } else {
      status = WaitForChild(pid, watch, old);
      SetResult(status, result);
    }
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  close(report[0]);
}

}  // namespace

DosExecResult DosExec(const DosExecRequest& request) {
  DosExecResult result;
  std::string path;
  if (int err = ResolveDosPath(request.Program, path)) return NotRun(ExecFailed, err);
  RunFiles files;
  if (int err = OpenRedirections(request, files)) return NotRun(ExecRedirectionFailed, err);
  files.Null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (files.Null < 0) {
    int err = ExecError(errno);
    CloseRunFiles(files);
    return NotRun(ExecFailed, err);
  }
  std::vector<std::string> words = SplitTail(request.Tail);
  words.insert(words.begin(), path);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironment(ComLineSpeaksTelnet(request.AuxPort));
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  ErrorPassage errors;
  if (!request.Interactive && request.Error.empty()) files.ErrorPipe = OpenErrorPassage(errors);
  // A shell with no sysop's terminal to work on has nothing to show: it reads an end.
  if (!request.Interactive || ConsoleTerminalFd() >= 0)
    OpenProgramConsole(files.Console, request.Interactive);
  FlushLines();
  ChildHandles handles = ChooseHandles(request, files);
  ChildWatch watch{handles.Line, request.AuxPort, errors.ReadFd >= 0 ? &errors : nullptr,
                   &files.Console};
  if (request.Interactive) ConsoleSuspend();
  Spawn(path, argv.data(), envp.data(), handles, watch, files, result);
  if (request.Interactive) ConsoleResume();
  ResumeLines();
  CloseRunFiles(files);
  result.ErrorLines = CloseErrorPassage(errors, ErrorLineCount);
  return result;
}
