// The protocol driver, installed as dsz and as gsz: "port N CMD [-OPTIONS] FILES...".
// The files go out on handle 3, the caller's line, through lrzsz: sz for ZModem, sb
// for YModem (YModem-G when the receiver asks for it with "G"), sx for XModem. The
// transfer's exit code is the driver's: 0 only for a transfer that was completed; any
// other end is said on standard error.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos_args.h"
#include "line_relay.h"
#include "output_flush_guard.h"

namespace {

constexpr int CallerLine = 3;

std::string Tool = "dsz";

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n%s: usage: %s port N sz|sb|sx [-options] files...\n",
               Tool.c_str(), why.c_str(), Tool.c_str(), Tool.c_str());
  std::exit(2);
}

struct Request {
  std::string Command;               // sz, sb or sx
  std::vector<std::string> Options;  // handed to lrzsz
  std::vector<std::string> Files;    // host paths
};

// The driver's own settings before the command: the line is always handle 3, so the
// port and speed say nothing here.
size_t SkipSettings(const std::vector<std::string>& args) {
  size_t i = 0;
  while (i < args.size()) {
    std::string word = Lower(args[i]);
    if (word != "port" && word != "speed" && word != "handshake") break;
    if (i + 1 == args.size()) Usage("\"" + args[i] + "\" needs a value");
    i += 2;
  }
  return i;
}

void AddFiles(const std::string& dosName, std::vector<std::string>& files) {
  if (HasDosWildcards(dosName)) {
    std::vector<std::string> found = ExpandDosFiles(dosName);
    if (found.empty()) std::fprintf(stderr, "%s: no files match %s\n", Tool.c_str(), dosName.c_str());
    files.insert(files.end(), found.begin(), found.end());
    return;
  }
  std::string host;
  struct stat st;
  if (DosToHostPath(dosName, host) && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    files.push_back(host);
  } else {
    std::fprintf(stderr, "%s: file not found: %s\n", Tool.c_str(), dosName.c_str());
  }
}

Request ParseRequest(const std::vector<std::string>& args) {
  size_t i = SkipSettings(args);
  if (i == args.size()) Usage("no command");
  Request request;
  request.Command = Lower(args[i++]);
  if (request.Command != "sz" && request.Command != "sb" && request.Command != "sx")
    Usage("unknown command " + args[i - 1]);
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    // lrzsz's sb streams as YModem-G by itself whenever the receiver asks for it.
    if (request.Command == "sb" && Lower(args[i]) == "-g") continue;
    request.Options.push_back(args[i]);
  }
  for (; i < args.size(); ++i) AddFiles(args[i], request.Files);
  return request;
}

// Unix 98 pty slaves: the pty driver's majors.
bool IsPtySlave(const struct stat& st) {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

bool IsNullDevice(const struct stat& st) {
  struct stat null;
  return S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev;
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = argv[0];
  Tool = self.substr(self.find_last_of('/') + 1);
  Request request = ParseRequest(std::vector<std::string>(argv + 1, argv + argc));
  if (request.Files.empty()) {
    std::fprintf(stderr, "%s: nothing to send\n", Tool.c_str());
    return 1;
  }
  struct stat line;
  if (fstat(CallerLine, &line) != 0 || IsNullDevice(line)) {
    std::fprintf(stderr, "%s: no caller's line on handle 3\n", Tool.c_str());
    return 1;
  }
  std::string program = FindHostProgram(request.Command);
  if (program.empty()) FailMissing(Tool, "lrzsz's " + request.Command);
  std::vector<std::string> run = {program};
  run.insert(run.end(), request.Options.begin(), request.Options.end());
  run.insert(run.end(), request.Files.begin(), request.Files.end());
  AnnounceRun(Tool, run);
  // lrzsz talks on its standard input and output. sb and sx hold a serial port or a pty
  // themselves, on a pty with their last flush made harmless: a block and its answer
  // pass with no copy in between. sz streams, and goes faster through the relay's large
  // buffers than on a pty's small queue; a socket is always relayed. Whether a socket
  // speaks telnet only the door knows: a BBS may hand it raw bytes on one (its own
  // telnet, a socket pair).
  const char* kind = std::getenv("QUARRYBOX_LINE");
  bool telnet = kind && std::string(kind) == "telnet";
  bool relayed = S_ISSOCK(line.st_mode) ||
                 (IsPtySlave(line) && (request.Command == "sz" || !GuardOutputFlushes()));
  int code = relayed ? RunRelayed(CallerLine, telnet, run) : RunHoldingLine(CallerLine, run);
  if (code != 0) ReportChildFailure(Tool, "transfer failed: " + request.Command, code);
  return code;
}
