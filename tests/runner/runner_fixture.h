#pragma once
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "door/caller_info.h"
#include "platform/exec/exec.h"
#include "platform/settings.h"
#include "runner/runner.h"
#include "support/captured_line.h"
#include "support/door_state.h"
#include "support/local_screen.h"
#include "support/temp_dir.h"

// An environment variable set for one test and put back afterwards.
struct SavedVariable {
  std::string Name;
  bool Had = false;
  std::string Value;

  explicit SavedVariable(const char* name) : Name(name) {
    const char* v = std::getenv(name);
    Had = v != nullptr;
    if (v) Value = v;
  }
  void Restore() const {
    if (Had) {
      setenv(Name.c_str(), Value.c_str(), 1);
    } else {
      unsetenv(Name.c_str());
    }
  }
};

// The test program itself, which turns into the probe program under a name that begins
// with "probe" (child_probe_test.cpp).
inline std::string TestBinary() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// A fresh directory that is the current one for one test, with bin/ in it at the head
// of the host PATH. Drive C: is the host root, so the door's program directory, the
// test directory and /bin are all on it. No COMSPEC and no interpreter found yet.
class RunnerTest : public testing::Test {
 protected:
  TempDir Made;
  const std::string Dir = Made.Path;  // host path
  std::string DosDir;                 // the same as a DOS path
  SavedVariable SavedPath{"PATH"};
  SavedVariable SavedComspec{"COMSPEC"};
  SavedVariable SavedDriveC{"QUARRYBOX_DRIVE_C"};

  void SetUp() override {
    setenv("QUARRYBOX_DRIVE_C", "/", 1);
    ReloadPlatformConfig();
    unsetenv("COMSPEC");
    setenv("PATH", (Dir + "/bin:/usr/bin:/bin").c_str(), 1);
    MakeDir("bin");
    ASSERT_TRUE(HostToDosPath(Dir, DosDir));
    ResetDoorState();
    CallerInfo.BaudRate = 2400;
    CallerInfo.AnsiEnabled = true;
    StartCapture();
  }

  void TearDown() override {
    SavedPath.Restore();
    SavedComspec.Restore();
    SavedDriveC.Restore();
    ReloadPlatformConfig();
    ResetDoorState();
  }

  // The DOS path of a file below the test directory ("bin/x" -> "C:\tmp\...\bin\x").
  std::string Dos(const std::string& relative) const {
    std::string dos = DosDir + "\\" + relative;
    for (char& c : dos)
      if (c == '/') c = '\\';
    return dos;
  }

  void MakeDir(const std::string& relative) {
    ASSERT_EQ(mkdir((Dir + "/" + relative).c_str(), 0755), 0) << relative;
  }

  void MakeFile(const std::string& relative, const std::string& content, mode_t mode = 0644) {
    std::ofstream(Dir + "/" + relative, std::ios::binary) << content;
    ASSERT_EQ(chmod((Dir + "/" + relative).c_str(), mode), 0);
  }

  // A shell script that appends its name and arguments to ran.txt.
  void MakeMarker(const std::string& relative, const std::string& word) {
    MakeFile(relative,
             "#!/bin/sh\nprintf '%s\\n' \"" + word + " $*\" >> " + Dir + "/ran.txt\n", 0755);
  }

  // The probe program under another name.
  void MakeProbe(const std::string& relative) {
    ASSERT_EQ(symlink(TestBinary().c_str(), (Dir + "/" + relative).c_str()), 0);
  }

  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(Dir + "/" + relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::string Ran() const { return ReadFile("ran.txt"); }

  void Remove(const std::string& relative) {
    ASSERT_EQ(unlink((Dir + "/" + relative).c_str()), 0) << relative;
  }
};
