// pkunzip -e ARCHIVE [NAME...] [DIR\]: Info-ZIP unzip, names matched without regard to
// case, the archive's directories dropped.
#include "archive_extract.h"

namespace {

std::vector<std::string> UnzipLine(const std::string& program, const std::string& archive,
                                   const std::vector<std::string>& patterns,
                                   const std::string& directory) {
  // The stored directories are kept inside the private directory (unzip refuses names
  // that climb out of it), so that the adapter can prefer the file nearest the top.
  std::vector<std::string> argv = {program, "-qq", "-o", "-C", archive};
  // unzip's "*" crosses "/", so the second pattern finds the name in any directory.
  for (const std::string& pattern : patterns) {
    argv.push_back(pattern);
    argv.push_back("*/" + pattern);
  }
  argv.push_back("-d");
  argv.push_back(directory);
  return argv;
}

// 1 is unzip's warning; 11 says that some pattern matched nothing, which the second
// pattern of each pair usually does.
const ArchiverTool Pkunzip = {"pkunzip", "-e", true, ".ZIP", "unzip", UnzipLine, {1, 11}};

}  // namespace

int main(int argc, char** argv) { return RunArchiverTool(Pkunzip, argc, argv); }
