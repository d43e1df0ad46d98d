// arj e ARCHIVE [NAME...] [DIR\]: the Linux arj, names matched without regard to case,
// the archive's directories dropped.
#include "archive_extract.h"

namespace {

std::vector<std::string> ArjLine(const std::string& program, const std::string& archive,
                                 const std::vector<std::string>&, const std::string& directory) {
  // "e" drops the stored paths; -y answers every question, -i leaves out the progress.
  return {program, "e", "-y", "-i", archive, "-ht" + directory + "/"};
}

const ArchiverTool Arj = {"arj", "e", false, ".ARJ", "arj", ArjLine, {1}};

}  // namespace

int main(int argc, char** argv) { return RunArchiverTool(Arj, argc, argv); }
