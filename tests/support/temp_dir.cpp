#include "temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
  char pattern[] = "/tmp/quarrybox-test-XXXXXX";
  Path = mkdtemp(pattern);
  Previous = std::filesystem::current_path();
  std::filesystem::current_path(Path);
}

TempDir::~TempDir() {
  std::filesystem::current_path(Previous);
  std::error_code ignored;
  std::filesystem::permissions(Path, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(Path, ignored);
}

void WriteTestFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}
