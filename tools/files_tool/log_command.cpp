// log: activity.log as UTF-8 with plain line ends, its last lines, and the lines written
// after them for as long as the sysop watches.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "files_tool/commands.h"
#include "files_tool/tool_support.h"
#include "platform/dos/dos_path.h"
#include "platform/idle.h"

namespace {

const char* const LogName = "activity.log";

struct LogFile {
  std::string Path;  // the host's, found without regard to case
  ino_t Inode = 0;   // 0: not there
  off_t Size = 0;
};

LogFile Look() {
  LogFile log;
  if (ResolveDosPath(LogName, log.Path) != 0) return log;
  struct stat st;
  if (stat(log.Path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    log.Inode = st.st_ino;
    log.Size = st.st_size;
  }
  return log;
}

bool ReadFrom(const LogFile& log, off_t offset, std::string& bytes) {
  std::ifstream in(log.Path, std::ios::binary);
  if (!in || !in.seekg(offset)) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The lines of bytes that have ended, at CR LF, LF or CR; how many bytes they took. A CR
// at the very end may yet be followed by its LF, and waits with the rest.
size_t EndedLines(const std::string& bytes, std::vector<std::string>& lines) {
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    if (c == '\r' && i + 1 == bytes.size()) break;
    lines.push_back(bytes.substr(start, i - start));
    if (c == '\r' && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return start;
}

void Write(const std::vector<std::string>& lines, size_t from, std::ostream& out) {
  for (size_t i = from; i < lines.size(); ++i) out << HostText(lines[i]) << '\n';
  out.flush();
}

// Blocks in the idle call until something in the door's directory changes.
struct DirectoryWatch {
  int Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  DirectoryWatch() {
    if (Fd < 0) return;
    inotify_add_watch(Fd, ".", IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM);
    WatchInput(Fd);
  }
  ~DirectoryWatch() {
    if (Fd < 0) return;
    UnwatchInput(Fd);
    close(Fd);
  }
  void Wait() {
    Idle();
    char events[4096];
    while (Fd >= 0 && read(Fd, events, sizeof events) > 0) {
    }
  }
};

// From offset on, the lines as they are written; from the start of a log made anew (the
// sysop menu's kill deletes it at a call's end).
[[noreturn]] void Follow(LogFile seen, off_t offset, std::ostream& out) {
  DirectoryWatch watch;
  for (;;) {
    watch.Wait();
    LogFile now = Look();
    if (now.Inode != seen.Inode || now.Size < offset) offset = 0;
    seen = now;
    std::string bytes;
    if (now.Inode == 0 || now.Size == offset || !ReadFrom(now, offset, bytes)) continue;
    std::vector<std::string> lines;
    offset += static_cast<off_t>(EndedLines(bytes, lines));
    Write(lines, 0, out);
  }
}

}  // namespace

int LogCommand(const LogOptions& options, std::ostream& out, std::ostream& err) {
  LogFile log = Look();
  std::string bytes;
  if ((log.Inode == 0 || !ReadFrom(log, 0, bytes)) && !options.Follow) {
    Complain(err, std::string(LogName) + ": there is no log to read");
    return ExitFileError;
  }
  std::vector<std::string> lines;
  size_t ended = EndedLines(bytes, lines);
  if (!options.Follow && ended < bytes.size()) lines.push_back(bytes.substr(ended));
  size_t from = 0;
  if (options.Tail && lines.size() > static_cast<size_t>(*options.Tail))
    from = lines.size() - static_cast<size_t>(*options.Tail);
  Write(lines, from, out);
  if (options.Follow) Follow(log, static_cast<off_t>(ended), out);
  return ExitDone;
}
