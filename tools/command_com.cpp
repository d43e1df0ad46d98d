// The command interpreter the door knows as COMSPEC. "/c FILE ARGS" runs one program:
// a batch file with /bin/sh, anything else directly. Without a program it is the
// sysop's interactive shell ($SHELL, else /bin/sh).
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dos_args.h"

namespace {

const char* const Tool = "command.com";

bool IsRunSwitch(const std::string& arg) {
  return arg.size() >= 2 && arg[0] == '/' && (arg[1] == 'c' || arg[1] == 'C');
}

[[noreturn]] void RunShell() {
  const char* shell = std::getenv("SHELL");
  std::string name = shell && *shell ? shell : "/bin/sh";
  std::string path = FindHostProgram(name);
  if (path.empty()) FailMissing(Tool, "the shell " + name);
  AnnounceRun(Tool, {path});
  RunOrFail(Tool, {path});
}

// The program a "/c" line names: a DOS path of a file; a bare name is looked for in the
// current directory first, as DOS would, then on the host's PATH.
std::string ProgramPath(const std::string& name) {
  std::string host;
  bool bare = name.find_first_of("\\/:") == std::string::npos;
  // A file that is there but cannot run is left to the exec to explain.
  if (!bare) return DosToHostPath(name, host) && access(host.c_str(), F_OK) == 0 ? host : "";
  if (DosToHostPath(name, host) && !FindHostProgram("./" + host).empty()) return "./" + host;
  return FindHostProgram(name);
}

[[noreturn]] void RunBatch(const std::string& name, const std::vector<std::string>& args) {
  std::string host;
  if (!DosToHostPath(name, host) || access(host.c_str(), R_OK) != 0)
    FailMissing(Tool, "the batch file " + name);
  if (FindHostProgram("/bin/sh").empty()) FailMissing(Tool, "/bin/sh");
  std::vector<std::string> argv = {"/bin/sh", host};
  argv.insert(argv.end(), args.begin(), args.end());
  AnnounceRun(Tool, argv);
  RunOrFail(Tool, argv);
}

[[noreturn]] void RunCommand(const std::string& name, const std::vector<std::string>& args) {
  if (EndsWithIgnoringCase(name, ".bat")) RunBatch(name, args);
  std::string path = ProgramPath(name);
  if (path.empty()) FailMissing(Tool, "the program " + name);
  std::vector<std::string> argv = {path};
  argv.insert(argv.end(), args.begin(), args.end());
  AnnounceRun(Tool, argv);
  RunOrFail(Tool, argv);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  size_t i = 0;
  // Options of the interpreter itself (/E:1024, /P) come before the /c.
  while (i < args.size() && !args[i].empty() && args[i][0] == '/' && !IsRunSwitch(args[i])) ++i;
  if (i == args.size() || !IsRunSwitch(args[i])) RunShell();
  std::string name = args[i].substr(2);  // "/cFILE" as DOS allows it
  ++i;
  if (name.empty()) {
    if (i == args.size()) return 0;  // nothing to run
    name = args[i++];
  }
  RunCommand(name, std::vector<std::string>(args.begin() + long(i), args.end()));
}
