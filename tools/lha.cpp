// lha e ARCHIVE [NAME...] [DIR\]: lhasa's lha, names matched without regard to case,
// the archive's directories dropped.
#include "archive_extract.h"

namespace {

std::vector<std::string> LhaLine(const std::string& program, const std::string& archive,
                                 const std::vector<std::string>&, const std::string& directory) {
  // f: overwrite without asking, i: ignore the stored paths, q2: quiet.
  return {program, "efiq2w=" + directory, archive};
}

const ArchiverTool Lha = {"lha", "e", false, ".LZH", "lha", LhaLine, {}};

}  // namespace

int main(int argc, char** argv) { return RunArchiverTool(Lha, argc, argv); }
