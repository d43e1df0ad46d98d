/*
 * Makes a uniquely named directory for a test and removes it again, with small helpers to write
 * and read whole files. The derived TempDir also makes it the current directory, and the order in
 * which C++ builds and destroys base and derived parts keeps entering and leaving in step with
 * that.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempDirectory::TempDirectory() {
  // mkdtemp writes the chosen name over the X's, so this has to be an array that can be changed.
  char pattern[] = "/tmp/quarrybox-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  Path = pattern;
}

// A test may leave read-only files and directories behind; links are left as they are,
// whatever they point to.
TempDirectory::~TempDirectory() {
  // The walk has its own error code, so a mode that cannot be changed does not end the loop.
  std::error_code ignored, walk;
  // The top directory comes first, since without the owner's rights on it the walk could not list
  // it.
  fs::permissions(Path, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (fs::recursive_directory_iterator it(Path, walk), end; !walk && it != end;
       it.increment(walk))
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(Path, ignored);
}

TempDir::TempDir() : Previous(fs::current_path()) { fs::current_path(Path); }

// This runs before the base destructor, so the process has left the directory when it is deleted.
TempDir::~TempDir() { fs::current_path(Previous); }

void WriteTestFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}
