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

// One by one or in a pass over the catalogue, the same answer and the same size.
TEST(FileOffline, OnlyAFileTheDoorCanReadIsOnline) {
  TempDir dir;
  mkdir("files", 0755);
  WriteTestFile("files/GAME.ZIP", "x");
  WriteTestFile("files/lower.zip", "abc");
  WriteTestFile("files/Mixed.Zip", "ab");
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
  const bool root = geteuid() == 0;  // root reads anything
  struct Case {
    std::string Name;
    int32_t Size;  // -1: offline
  } cases[] = {
      {"GAME.ZIP", 1},      {"game.zip", 1},      {"LOWER.ZIP", 3},      {"mixed.zip", 2},
      {"LOCKED.ZIP", 1},    {"LINK.ZIP", 1},      {"LOST.ZIP", -1},      {"SUBDIR", -1},
      {"DANGLING.ZIP", -1}, {"LOOP.ZIP", -1},     {"*.ZIP", -1},         {"", -1},
      {".", -1},            {"..", -1},           {"..\\DOOR.SYS", -1}, {"PIPE.ZIP", -1},
      {"SECRET.ZIP", root ? 1 : -1},
  };
  EntryFileLookup lookup = BeginEntryFileLookup();
  EntryFileLookup page = BeginPageFileLookup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FileEntry entry;
    entry.FileName = c.Name;
    EXPECT_EQ(FileOffline(c.Name), c.Size < 0);
    EXPECT_EQ(EntryOffline(entry), c.Size < 0);
    EXPECT_EQ(OnlineSize(lookup, entry), c.Size);
    EXPECT_EQ(OnlineSize(page, entry), c.Size);
  }
  EXPECT_EQ(SizeLabel(-1), "[OFFLINE]");
  EXPECT_EQ(SizeLabel(1234567), "[1234567]");
}

}  // namespace
