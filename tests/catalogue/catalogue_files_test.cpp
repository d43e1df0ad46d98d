// Which names an entry may have, and when its file counts as offline: whatever lies in
// "files" under that name, nothing but a readable file is online.
#include "catalogue/catalogue_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace {

TEST(PlainFileName, OnlyOneFileInFilesCanBeNamed) {
  struct Case {
    std::string Name;
    bool Plain;
  } cases[] = {
      {"GAME.ZIP", true},     {"readme", true},      {"A-B_C.$$$", true},
      {"V1.2.TAR", true},     {"\x80\x99.TXT", true},  // code page 437 letters
      {"", false},            {".", false},          {"..", false},
      {"...", false},         {"..\\DOOR.SYS", false}, {"../DOOR.SYS", false},
      {"C:DOOR.SYS", false},  {"*.*", false},        {"?.ZIP", false},
      {"A B.TXT", false},     {"A\tB", false},       {"A>B", false},
      {"A<B", false},         {"A|B", false},        {"\"A\"", false},
      {"A\x1b[2J", false},    {"A\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainFileName(c.Name), c.Plain) << c.Name;
}

TEST(FileOffline, OnlyAFileTheDoorCanReadIsOnline) {
  TempDir dir;
  mkdir("files", 0755);
  WriteTestFile("files/GAME.ZIP", "x");
  WriteTestFile("files/LOCKED.ZIP", "x");
  chmod("files/LOCKED.ZIP", 0444);  // read-only is still readable
  WriteTestFile("files/SECRET.ZIP", "x");
  chmod("files/SECRET.ZIP", 0);
  mkdir("files/SUBDIR", 0755);
  ASSERT_EQ(symlink("NOWHERE.ZIP", "files/DANGLING.ZIP"), 0);
  ASSERT_EQ(symlink("LOOP.ZIP", "files/LOOP.ZIP"), 0);
  ASSERT_EQ(symlink("GAME.ZIP", "files/LINK.ZIP"), 0);
  ASSERT_EQ(mkfifo("files/PIPE.ZIP", 0644), 0);  // opening it must not wait for a writer
  WriteTestFile("DOOR.SYS", "the caller's data");
  struct Case {
    std::string Name;
    bool Offline;
  } cases[] = {
      {"GAME.ZIP", false},   {"game.zip", false},      {"LOCKED.ZIP", false},
      {"LINK.ZIP", false},   {"LOST.ZIP", true},       {"SUBDIR", true},
      {"DANGLING.ZIP", true}, {"LOOP.ZIP", true},      {"*.ZIP", true},
      {"", true},            {".", true},              {"..", true},
      {"..\\DOOR.SYS", true}, {"PIPE.ZIP", true},
      {"SECRET.ZIP", geteuid() != 0},  // root reads anything
  };
  for (const Case& c : cases) EXPECT_EQ(FileOffline(c.Name), c.Offline) << c.Name;
  FileEntry entry;
  entry.FileName = "..\\DOOR.SYS";
  EXPECT_TRUE(EntryOffline(entry));
}

}  // namespace
