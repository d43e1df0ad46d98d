// Presence tests, the removal of a directory tree, file sizes and image headers.
#include "util/file_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/captured_line.h"
#include "support/door_state.h"
#include "support/local_screen.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Capture runs here so that a test can also prove that nothing was sent to the caller.
class FileToolsTest : public testing::Test {
 protected:
  TempDir Dir;

  void SetUp() override {
    ResetDoorState();
    StartCapture();
  }
};

TEST_F(FileToolsTest, FileExistsFindsFilesDirectoriesAndWildcardMatches) {
  // The tree is made with host paths, then asked for with backslashes, other letter case and
  // wildcards, as DOS names may be written.
  fs::create_directories("files/node1");
  WriteTestFile("files/GAMES.ZIP", "zip");
  EXPECT_TRUE(FileExists("files\\GAMES.ZIP"));
  EXPECT_TRUE(FileExists("FILES\\games.zip"));
  EXPECT_TRUE(FileExists("files\\node1"));
  EXPECT_TRUE(FileExists("files\\*.zip"));
  EXPECT_TRUE(FileExists("files\\*.*"));
  EXPECT_FALSE(FileExists("files\\*.arj"));
  EXPECT_FALSE(FileExists("files\\node2"));
  EXPECT_FALSE(FileExists("nowhere\\GAMES.ZIP"));
}

TEST_F(FileToolsTest, DirExistsOnlyForDirectories) {
  fs::create_directories("files/node1");
  WriteTestFile("files/GAMES.ZIP", "zip");
  // A name without a dot looks like a directory name, so the answer has to come from the entry
  // itself.
  WriteTestFile("files/README", "no extension");
  EXPECT_TRUE(DirExists("files\\node1"));
  EXPECT_TRUE(DirExists("files\\node1\\"));
  EXPECT_TRUE(DirExists("FILES/NODE1"));
  EXPECT_FALSE(DirExists("files\\GAMES.ZIP"));
  EXPECT_FALSE(DirExists("files\\README"));
  EXPECT_FALSE(DirExists("files\\node2"));

  // Only the first 67 characters are tested.
  std::string name(67, 'd');
  // The first 67 characters of name + "\\missing" are exactly this directory, so the missing part
  // is never looked at. In the next check, 66 letters and the backslash fit within the limit, and
  // no directory has that shorter name.
  fs::create_directory(name);
  EXPECT_TRUE(DirExists(name + "\\missing"));
  EXPECT_FALSE(DirExists(name.substr(0, 66) + "\\"));
}

TEST_F(FileToolsTest, RemoveDirTreeLeavesNothingBehind) {
  // The tree covers nested and empty directories, a name without an extension and one that begins
  // with a dot. A single entry passed over would keep its parent directory from being removed.
  fs::create_directories("node1/sub/deeper");
  fs::create_directories("node1/empty");
  WriteTestFile("node1/A.TXT", "a");
  WriteTestFile("node1/sub/B.TXT", "b");
  WriteTestFile("node1/sub/deeper/C", "c");
  WriteTestFile("node1/sub/.hostfile", "d");
  WriteTestFile("keep.txt", "k");
  RemoveDirTree("NODE1");
  EXPECT_FALSE(fs::exists("node1"));
  EXPECT_TRUE(fs::exists("keep.txt"));

  RemoveDirTree("node9");  // nothing there: nothing done, nothing shown
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(TakeCaptured(), "");
}

class FileHelpers : public testing::Test {
 protected:
  TempDir Dir;

  // Builds the 13 bytes that open a GIF: six of signature, width and height with the low byte
  // first, the packed byte and two zero bytes. A width of 640 is 0x0280 and is stored as 0x80,
  // 0x02.
  static std::string GifHeader(uint16_t width, uint16_t height, uint8_t packed) {
    std::string h = "GIF89a";
    h += static_cast<char>(width & 0xFF);
    h += static_cast<char>(width >> 8);
    h += static_cast<char>(height & 0xFF);
    h += static_cast<char>(height >> 8);
    h += static_cast<char>(packed);
    h += '\0';
    h += '\0';
    return h;
  }
};

TEST_F(FileHelpers, FileSizeTextGivesBytes) {
  WriteTestFile("EMPTY.TXT", "");
  // A size above 65535 shows that the count is not held in 16 bits.
  WriteTestFile("data.bin", std::string(123457, 'x'));
  WriteTestFile("LOCKED.BIN", "1234");
  std::filesystem::permissions("LOCKED.BIN", std::filesystem::perms::owner_read);
  EXPECT_EQ(FileSizeText("EMPTY.TXT"), "0");
  EXPECT_EQ(FileSizeText("DATA.BIN"), "123457");  // names are not case-sensitive
  EXPECT_EQ(FileSizeText("LOCKED.BIN"), "4");     // a size needs no write access
}

TEST_F(FileHelpers, GifInfoReadsTheHeader) {
  // The low three bits of the packed byte give the colours as 2 to the power of bits + 1: 0xF7
  // holds 7 and gives 256, 0x80 holds 0 and gives 2, 0x93 holds 3 and gives 16.
  struct Case {
    uint16_t Width, Height;
    uint8_t Packed;
    const char* Info;
  } cases[] = {
      {640, 480, 0xF7, "Version: GIF89a Res: 640x480x256"},
      {320, 200, 0x80, "Version: GIF89a Res: 320x200x2"},
      {65535, 1, 0x93, "Version: GIF89a Res: 65535x1x16"},
  };
  for (const Case& c : cases) {
    WriteTestFile("PIC.GIF", GifHeader(c.Width, c.Height, c.Packed) + "more data");
    EXPECT_EQ(GifInfo("PIC.GIF"), c.Info);
  }
  std::string old = GifHeader(640, 480, 0xF7);
  old.replace(3, 3, "87a");
  WriteTestFile("OLD.GIF", old);  // exactly 13 bytes is enough
  std::filesystem::permissions("OLD.GIF", std::filesystem::perms::owner_read);
  EXPECT_EQ(GifInfo("old.gif"), "Version: GIF87a Res: 640x480x256");
}

TEST_F(FileHelpers, GifInfoWithoutAHeaderIsEmpty) {
  // One byte short of a full header counts as no header, as do a missing file and a directory.
  WriteTestFile("SHORT.GIF", GifHeader(640, 480, 0xF7).substr(0, 12));
  std::filesystem::create_directory("ADIR.GIF");
  for (const char* name : {"SHORT.GIF", "MISSING.GIF", "ADIR.GIF"})
    EXPECT_EQ(GifInfo(name), "") << name;
}

using FileHelpersDeathTest = FileHelpers;

// Each call runs in a child process, because a failure ends the program. Exit code 2 is the DOS
// error for a file not found and 5 the one for access denied.
TEST_F(FileHelpersDeathTest, SizeFailuresStopWithTheDosError) {
  std::filesystem::create_directory("ADIR");
  EXPECT_EXIT(FileSizeText("MISSING.ZIP"), testing::ExitedWithCode(2), "");
  EXPECT_EXIT(FileSizeText("ADIR"), testing::ExitedWithCode(5), "");
}

}  // namespace
