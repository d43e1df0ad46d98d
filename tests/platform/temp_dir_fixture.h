#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/settings.h"

// A fresh directory under /tmp that is both the current directory and drive C: for the
// length of one test; the previous directory and settings come back afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  std::string Dir;
  std::string SavedCwd;

  void SetUp() override {
    char pattern[] = "/tmp/quarrybox-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    SavedCwd = cwd;
    ASSERT_EQ(chdir(Dir.c_str()), 0);
    UseDriveC(Dir);
  }

  void TearDown() override {
    EXPECT_EQ(chdir(SavedCwd.c_str()), 0);
    unsetenv("QUARRYBOX_DRIVE_C");
    ReloadPlatformConfig();
    std::error_code ec;
    for (auto& entry : std::filesystem::recursive_directory_iterator(Dir, ec))
      chmod(entry.path().c_str(), 0700);
    std::filesystem::remove_all(Dir, ec);
  }

  static void UseDriveC(const std::string& hostDir) {
    setenv("QUARRYBOX_DRIVE_C", hostDir.c_str(), 1);
    ReloadPlatformConfig();
  }

  // Paths below are relative to Dir.
  void MakeFile(const std::string& path, const std::string& content = "",
                mode_t mode = 0644) {
    std::ofstream(Dir + "/" + path, std::ios::binary) << content;
    ASSERT_EQ(chmod((Dir + "/" + path).c_str(), mode), 0);
  }

  void MakeDir(const std::string& path) {
    ASSERT_EQ(mkdir((Dir + "/" + path).c_str(), 0755), 0) << path;
  }

  std::string ReadFile(const std::string& path) {
    std::ifstream in(Dir + "/" + path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  bool Exists(const std::string& path) {
    struct stat st;
    return lstat((Dir + "/" + path).c_str(), &st) == 0;
  }
};
