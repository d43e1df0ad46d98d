#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/settings.h"
#include "support/temp_dir.h"

// A fresh directory under /tmp that is both the current directory and drive C: for the
// length of one test; the previous directory and settings come back afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  TempDir Made;
  const std::string Dir = Made.Path;

  void SetUp() override { UseDriveC(Dir); }

  void TearDown() override {
    unsetenv("QUARRYBOX_DRIVE_C");
    ReloadPlatformConfig();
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
