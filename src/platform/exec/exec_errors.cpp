// A program's standard error on its way through the door.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/exec/exec_internal.h"

namespace {

// Enough for the last lines of any program's report.
constexpr size_t TailLimit = 4096;

// Shown as its console would show it: a pipe has no terminal to end lines with CR LF.
void Show(const char* bytes, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] == '\n') text += '\r';
    text += bytes[i];
  }
  ShowProgramOutput(text);
}

bool Printable(char c) { return c >= ' ' && c <= '~'; }

// The lines in text, ended by CR or LF, with what is not plain ASCII replaced.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text + "\n") {
    if (c != '\r' && c != '\n') {
      line += Printable(c) ? c : (c == '\t' ? ' ' : '?');
      continue;
    }
    size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos)
      lines.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
    line.clear();
  }
  return lines;
}

}  // namespace

int OpenErrorPassage(ErrorPassage& passage) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  passage.ReadFd = fds[0];
  return fds[1];
}

bool PassErrors(ErrorPassage& passage) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(passage.ReadFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 && errno == EAGAIN;
    Show(buffer, size_t(n));
    passage.Tail.append(buffer, size_t(n));
    if (passage.Tail.size() > TailLimit) passage.Tail.erase(0, passage.Tail.size() - TailLimit);
  }
}

std::vector<std::string> CloseErrorPassage(ErrorPassage& passage, size_t lineCount) {
  if (passage.ReadFd >= 0) close(passage.ReadFd);
  passage.ReadFd = -1;
  std::vector<std::string> lines = Lines(passage.Tail);
  if (lines.size() > lineCount) lines.erase(lines.begin(), lines.end() - long(lineCount));
  return lines;
}
