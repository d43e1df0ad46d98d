// The outside program of the runner tests. Started under a name beginning with "probe",
// this test program does not run its tests: it reports on standard output what a
// program started by the door receives, and does what its arguments ask, in order:
//   fds        the open descriptors ("fds:0,1,2,3,4")
//   fdN        where descriptor N leads ("fd3:/dev/pts/7")
//   group      whether it leads a process group of its own
//   stdin      copies standard input to standard output
//   stderr     writes a line to standard error
//   sleep=N    sleeps N seconds
//   hup-parent sends SIGHUP to the door (term-parent SIGTERM, int-parent SIGINT)
//   signal=N   ends by signal N
//   exit=N     ends with exit code N
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> CommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> words;
  std::string word;
  for (char c : all) {
    if (c) {
      word += c;
    } else {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

bool IsProbeName(const std::string& argv0) {
  std::string base = argv0.substr(argv0.rfind('/') + 1);
  for (char& c : base) c = char(std::tolower(static_cast<unsigned char>(c)));
  return base.rfind("probe", 0) == 0;
}

void ListDescriptors() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return;
  std::vector<int> fds;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = std::atoi(e->d_name);
    if (fd != dirfd(d)) fds.push_back(fd);
  }
  closedir(d);
  std::sort(fds.begin(), fds.end());
  std::string line = "fds:";
  for (size_t i = 0; i < fds.size(); ++i) line += (i ? "," : "") + std::to_string(fds[i]);
  std::printf("%s\n", line.c_str());
}

void ShowTarget(int fd) {
  char target[512];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  std::printf("fd%d:%s\n", fd, n > 0 ? std::string(target, size_t(n)).c_str() : "closed");
}

void CopyInput() {
  int c;
  while ((c = std::getchar()) != EOF) std::putchar(c);
}

int Number(const std::string& word) { return std::atoi(word.substr(word.find('=') + 1).c_str()); }

void Act(const std::string& word) {
  if (word == "fds") ListDescriptors();
  if (word.size() == 3 && word.rfind("fd", 0) == 0 && std::isdigit(word[2]))
    ShowTarget(word[2] - '0');
  if (word == "group") std::printf("%s\n", getpgrp() == getpid() ? "own group" : "shared group");
  if (word == "stdin") CopyInput();
  if (word == "stderr") std::fprintf(stderr, "to stderr\n");
  if (word.rfind("sleep=", 0) == 0) sleep(unsigned(Number(word)));
  if (word == "hup-parent") kill(getppid(), SIGHUP);
  if (word == "term-parent") kill(getppid(), SIGTERM);
  if (word == "int-parent") kill(getppid(), SIGINT);
  std::fflush(nullptr);
  if (word.rfind("signal=", 0) == 0) {
    signal(Number(word), SIG_DFL);
    raise(Number(word));
  }
  if (word.rfind("exit=", 0) == 0) _exit(Number(word));
}

[[noreturn]] void RunProbe(const std::vector<std::string>& words) {
  std::string line = "args:";
  for (size_t i = 1; i < words.size(); ++i) line += "[" + words[i] + "]";
  std::printf("%s\n", line.c_str());
  for (size_t i = 1; i < words.size(); ++i) Act(words[i]);
  std::fflush(nullptr);
  _exit(0);
}

const bool ProbeChecked = [] {
  std::vector<std::string> words = CommandLine();
  if (!words.empty() && IsProbeName(words[0])) RunProbe(words);
  return true;
}();

}  // namespace
