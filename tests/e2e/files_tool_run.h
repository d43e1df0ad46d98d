#pragma once
// Runs the built quarrybox-files as cron or a sysop's script would: in a session of its
// own with no terminal, its output into files, or with a terminal of its own.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {

// One run of the tool; killed with what it started if still running at the end.
struct ToolProcess {
  ToolProcess() = default;
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;
  ~ToolProcess() {
    if (Running()) {
      kill(-Pid, SIGKILL);
      waitpid(Pid, &Status, 0);
    }
    if (PidFd >= 0) close(PidFd);
  }

  // Standard output and error into the files, or all three on the terminal given.
  void Start(const std::string& directory, const std::vector<std::string>& args,
             const std::string& outPath, const std::string& errPath, const Terminal* terminal = nullptr) {
    std::vector<std::string> argv{QUARRYBOX_FILES_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    Pid = fork();
    if (Pid == 0) {
      setsid();
      if (chdir(directory.c_str()) != 0) _exit(126);
      if (terminal != nullptr) {
        for (int fd = 0; fd < 3; ++fd) dup2(terminal->Slave, fd);
      } else {
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      }
      close_range(3, ~0U, 0);
      std::vector<char*> pointers;
      for (std::string& a : argv) pointers.push_back(a.data());
      pointers.push_back(nullptr);
      execv(pointers[0], pointers.data());
      _exit(127);
    }
    PidFd = static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
  }

  bool Running() {
    if (Pid > 0 && !Ended && waitpid(Pid, &Status, WNOHANG) == Pid) Ended = true;
    return Pid > 0 && !Ended;
  }

  // Blocks until the tool has ended or the time is up; its exit code, or -1.
  int Wait(Millis timeout = Millis{60000}) {
    pollfd p{PidFd, POLLIN, 0};
    if (Running()) poll(&p, 1, static_cast<int>(timeout.count()));
    if (Running()) return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }

  pid_t Pid = -1;
  int PidFd = -1;
  int Status = 0;
  bool Ended = false;
};

struct ToolRun {
  int Exit = -1;
  std::string Out, Err;
};

// Runs the tool to its end with its outputs kept in scratch.
inline ToolRun RunTool(const std::string& directory, const std::vector<std::string>& args,
                       const std::string& scratch) {
  ToolProcess tool;
  tool.Start(directory, args, scratch + "/out", scratch + "/err");
  ToolRun run;
  run.Exit = tool.Wait();
  run.Out = ReadTestFile(scratch + "/out");
  run.Err = ReadTestFile(scratch + "/err");
  return run;
}

}  // namespace e2e
