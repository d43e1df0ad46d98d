// The archiver the door knows as PKZIP: "pkzip [-options] ARCHIVE FILES...", run as
// Info-ZIP zip. As PKZIP does, it adds ".ZIP" to an archive name without extension,
// stores the names without their directories and in upper case, and names a new
// archive in upper case.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos_args.h"

namespace {

const char* const Tool = "pkzip";
// PKZIP's error levels.
constexpr int BadParameters = 16;
constexpr int NothingToDo = 12;

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

[[noreturn]] void Fail(int code, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", Tool, why.c_str());
  std::exit(code);
}

struct Request {
  std::vector<std::string> ZipOptions;
  std::string Archive;
  std::vector<std::string> Files;  // host paths
};

void TakeOption(const std::string& option, Request& request) {
  std::string o = Lower(option);
  if (o == "-a") return;  // adding is what it does anyway
  if (o == "-ex") {
    request.ZipOptions.push_back("-9");
  } else if (o == "-en") {
    request.ZipOptions.push_back("-6");
  } else if (o == "-ef" || o == "-es") {
    request.ZipOptions.push_back("-1");
  } else if (o == "-e0") {
    request.ZipOptions.push_back("-0");
  } else {
    Fail(BadParameters, "option " + option + " is not supported");
  }
}

// "node1\qboxall" names node1/QBOXALL.ZIP, or the archive already there in any case.
std::string ArchivePath(std::string dosName) {
  size_t cut = dosName.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? "" : dosName.substr(0, cut + 1);
  std::string name = dosName.substr(dir.size());
  if (name.find('.') == std::string::npos) name += ".ZIP";
  std::string host;
  if (name.empty() || !DosToHostPath(dir + Upper(name), host))
    Fail(BadParameters, "cannot make the archive " + dosName);
  return host;
}

void AddFiles(const std::string& dosName, std::vector<std::string>& files) {
  if (HasDosWildcards(dosName)) {
    std::vector<std::string> found = ExpandDosFiles(dosName);
    if (found.empty()) std::fprintf(stderr, "%s: no files match %s\n", Tool, dosName.c_str());
    files.insert(files.end(), found.begin(), found.end());
    return;
  }
  std::string host;
  struct stat st;
  if (DosToHostPath(dosName, host) && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    files.push_back(host);
  } else {
    std::fprintf(stderr, "%s: file not found: %s\n", Tool, dosName.c_str());
  }
}

Request ParseRequest(const std::vector<std::string>& args) {
  Request request;
  size_t i = 0;
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i)
    TakeOption(args[i], request);
  if (i == args.size()) Fail(BadParameters, "usage: pkzip [-options] archive files...");
  request.Archive = ArchivePath(args[i++]);
  for (; i < args.size(); ++i) AddFiles(args[i], request.Files);
  return request;
}

std::string Absolute(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? std::string(real) : path;
}

// zip stores a file under the name it is given; links in a directory of our own give
// each file its upper-case DOS name.
std::vector<std::string> UpperCaseLinks(const std::string& dir,
                                        const std::vector<std::string>& files) {
  std::vector<std::string> links;
  std::set<std::string> taken;
  for (const std::string& file : files) {
    std::string name = Upper(file.substr(file.find_last_of('/') + 1));
    if (!taken.insert(name).second) {
      std::fprintf(stderr, "%s: %s is in the list twice, taken once\n", Tool, name.c_str());
      continue;
    }
    std::string link = dir + "/" + name;
    if (symlink(Absolute(file).c_str(), link.c_str()) != 0)
      std::fprintf(stderr, "%s: cannot add %s\n", Tool, file.c_str());
    else
      links.push_back(link);
  }
  return links;
}

}  // namespace

int main(int argc, char** argv) {
  Request request = ParseRequest(std::vector<std::string>(argv + 1, argv + argc));
  if (request.Files.empty()) Fail(NothingToDo, "nothing to do");
  std::string zip = FindHostProgram("zip");
  if (zip.empty()) FailMissing(Tool, "Info-ZIP zip");
  char pattern[] = "/tmp/pkzip-XXXXXX";
  if (!mkdtemp(pattern)) Fail(NothingToDo, "no room for the file list");
  std::vector<std::string> links = UpperCaseLinks(pattern, request.Files);
  int code = NothingToDo;
  if (!links.empty()) {
    std::vector<std::string> run = {zip, "-j"};
    run.insert(run.end(), request.ZipOptions.begin(), request.ZipOptions.end());
    run.push_back(request.Archive);
    run.insert(run.end(), links.begin(), links.end());
    AnnounceRun(Tool, run);
    code = RunChild(run);
    if (code != 0) ReportChildFailure(Tool, "zip", code);
  }
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return code;
}
