// The door program's preparation of the call, its closing screen and the whole main
// flow of a call that only quits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "catalogue/records.h"
#include "door/call_end.h"
#include "door/call_state.h"
#include "door/caller_info.h"
#include "main/call_fixture.h"
#include "main/program.h"
#include "platform/clock.h"
#include "platform/halt.h"
#include "support/captured_line.h"
#include "support/local_screen.h"
#include "support/record_files.h"
#include "support/temp_dir.h"

namespace {

// Checks how the door program prepares its directories and records, draws its closing screen and
// runs a call from start to exit. File helpers look at the results on disk, while screen rows and
// captured text show what was displayed. Tests that run MainFlow do so in a child process, since
// it ends the program; the parent then inspects the files the child left.
bool IsDirectory(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Gives -1 for a missing file, so that it differs from an empty one.
long FileSize(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 ? long(st.st_size) : -1;
}

class Program : public CallTest {
 protected:
  TempDir Dir;
};

TEST_F(Program, IdentityAndTitle) {
  EXPECT_EQ(std::string(NoticeLine).size(), 30u);
  EXPECT_NE(std::string(NoticeLine).find("OakenSOFT"), std::string::npos);
  EXPECT_EQ(MenuTitle(), std::string("QuarryBOX v1.1  ") + NoticeLine);
}

TEST_F(Program, ClosingScreen) {
  ShowClosingScreen();
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), Dashes(50));
  // One space follows the version here, where the menu title has two.
  EXPECT_EQ(Row(4), std::string("QuarryBOX v1.1 ") + NoticeLine);
  EXPECT_EQ(Row(5), "Compiled : 07/05/94");
  EXPECT_EQ(Row(6), Dashes(50));
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(WhereY(), 9);
  // On row 4 the version takes columns 11 to 14 and the 30-character notice 16 to 45; on row 5 the
  // colon is at 10 and the date runs from 12 to 19.
  const struct {
    int X, Y;
    uint8_t Attr;
  } cells[] = {
      {1, 3, 0x08},  {50, 3, 0x08}, {1, 4, 0x03},  {11, 4, 0x0B}, {14, 4, 0x0B},
      {16, 4, 0x03}, {45, 4, 0x03}, {1, 5, 0x03},  {10, 5, 0x0F}, {12, 5, 0x0B},
      {19, 5, 0x0B}, {1, 6, 0x08},
  };
  for (const auto& c : cells) EXPECT_EQ(ScreenAttrAt(c.X, c.Y), c.Attr) << c.X << "," << c.Y;
}

TEST_F(Program, PrepareDirectoriesCreatesThemAndMovesTheCompanionFilesOnce) {
  WriteTestFile("devi2zir.exe", "MZ companion");
  WriteTestFile("wwiv.txt", "notes");
  PrepareDirectories();
  EXPECT_TRUE(IsDirectory("data"));
  EXPECT_TRUE(IsDirectory("files"));
  EXPECT_TRUE(IsDirectory("devi2zir"));
  EXPECT_FALSE(IsFile("devi2zir.exe"));
  EXPECT_FALSE(IsFile("wwiv.txt"));
  EXPECT_EQ(ReadTestFile("devi2zir/devi2zir.exe"), "MZ companion");
  EXPECT_EQ(ReadTestFile("devi2zir/wwiv.txt"), "notes");
  // This companion file was not there to begin with, so no empty copy may appear.
  EXPECT_FALSE(IsFile("devi2zir/devi2zir.doc"));
  // Drops the first run's output, so that the check below sees only the second run.
  TakeCaptured();

  PrepareDirectories();
  EXPECT_EQ(ReadTestFile("devi2zir/devi2zir.exe"), "MZ companion");
  EXPECT_EQ(TakeCaptured(), "") << "nothing left to copy";
}

TEST_F(Program, PrepareDirectoriesEmptiesTheStagingAndKeepsWhatItCouldNotCopy) {
  mkdir("files", 0755);
  mkdir("files/node1", 0755);
  // A file inside means the staging directory has to be emptied before it can be removed.
  WriteTestFile("files/node1/OTHER.ZIP", "a previous caller's");
  mkdir("devi2zir", 0755);
  // Writes to /dev/full fail for lack of space, so the copy through this link cannot succeed and
  // the source must survive.
  symlink("/dev/full", "devi2zir/wwiv.txt");  // a disk that is full
  WriteTestFile("wwiv.txt", "notes");
  PrepareDirectories();
  EXPECT_FALSE(IsDirectory("files/node1"));
  EXPECT_EQ(ReadTestFile("wwiv.txt"), "notes");
}

// Lays down the leftovers of an earlier call: three records, of which the first and third are
// marked and the third is also freed, a sysop level of 50, and a marks file three entries long
// filled with nonzero bytes. PrepareCall then has stale state to clear and a setting to preserve.
// Output captured during this set-up is thrown away at the end.
class PrepareCallTest : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    mkdir("data", 0755);
    EnsureCatalogue();
    for (int32_t i = 0; i < 3; ++i) {
      DefaultFileEntry(i);
      Records.CurrentEntry.FileName = "FILE" + std::to_string(i) + ".ZIP";
      Records.CurrentEntry.Deleted = i == 2;  // a free slot keeps its stale mark too
      Records.CurrentEntry.Marked = i != 1;
      PutFileEntry(Records.CurrentEntry);
    }
    EnsureSettings();
    Records.Settings.SysopSecLevel = 50;
    PutSettings(Records.Settings);
    WriteTestFile("data/Stats3.Dat", std::string(3 * MarkEntrySize, '\x01'));
    TakeCaptured();
  }
};

TEST_F(PrepareCallTest, ClearsEveryMarkAndRebuildsTheMarksFile) {
  Call.CurrentProtocol = 'x';
  PrepareCall();
  EXPECT_EQ(Records.FileCount, 3);
  // Records are read from 1 although they were written from position 0; the loop takes in the
  // freed third slot, whose mark must be cleared too.
  for (int32_t r = 1; r <= 3; ++r) {
    FileEntry entry;
    ReadFileEntry(r, entry);
    EXPECT_FALSE(entry.Marked) << r;
  }
  // The same size as after a whole call in a new directory, so the three old entries are gone.
  EXPECT_EQ(FileSize("data/Stats3.Dat"), 22);
  EXPECT_EQ(Records.Settings.SysopSecLevel, 50);
  EXPECT_EQ(Call.CurrentProtocol, 'z');
}

TEST_F(PrepareCallTest, SysopAccessFromTheLevelOrALocalLogon) {
  // With the sysop level at 50, levels 50 and 51 get access and 49 does not; /L in either case
  // grants it even at -3. An empty argument stands for none at all.
  const struct {
    int16_t Level;
    const char* Argument;
    bool Access;
  } cases[] = {
      {50, "1", true}, {51, "1", true}, {49, "1", false}, {49, "/L", true},
      {0, "/l", true}, {-3, "/L", true}, {49, "", false},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that access granted by the one before cannot carry over.
    Call.SysopAccess = false;
    CallerInfo.SecurityLevel = c.Level;
    Startup.CommandLine = {"quarrybox", "door.cfg"};
    if (*c.Argument) Startup.CommandLine.push_back(c.Argument);
    PrepareCall();
    EXPECT_EQ(Call.SysopAccess, c.Access) << c.Level << " " << c.Argument;
  }
}

// Runs as the exit handler in the child process and writes to standard error, because that is the
// text EXPECT_EXIT matches. The elapsed time is in milliseconds of the fake clock, counted from
// the start of the call.
void ReportCallEnd() {
  std::fprintf(stderr, "title=%s\n", CallerInfo.ProgramTitle.c_str());
  std::fprintf(stderr, "elapsed=%lld\n",
               static_cast<long long>((ClockNowMicros() - CallStartMicros) / 1000));
  for (int y = 1; y <= 23; ++y) std::fprintf(stderr, "%s\n", ScreenRowText(y).c_str());
}

TEST_F(Program, AWholeCallThatOnlyQuitsLogsItAndEndsWithExitCodeZero) {
  CallerInfo.UserName = "Test Caller";
  CallerInfo.NodeNumber = 2;
  // The keys are queued inside the block, so they exist only in the child and the parent's check
  // for leftover keys still holds.
  EXPECT_EXIT(
      {
        SetExitHandler(ReportCallEnd);
        PushTestKeys(" q");
        MainFlow();
      },
      testing::ExitedWithCode(0), "title=QuarryBOX v1\\.1\n(.|\n)*Compiled : 07/05/94");
  const std::string separator = Dashes(78);
  EXPECT_EQ(ReadTestFile("activity.log"),
            separator + "\r\n" +
                "10:00 am  Fri Mar 01, 2024 :  Test Caller entered QuarryBOX on node # 2\r\n" +
                separator + "\r\n" + separator + "\r\n\r\n");
  EXPECT_TRUE(IsDirectory("files"));
  EXPECT_TRUE(IsDirectory("devi2zir"));
  EXPECT_EQ(FileSize("data/Stats.Dat"), 495);
  EXPECT_EQ(FileSize("data/Stats2.Dat"), 1797);
  EXPECT_EQ(FileSize("data/Stats3.Dat"), 22);
}

TEST_F(Program, AStaleBusyFlagIsRemovedAtStartWithoutAWait) {
  mkdir("data", 0755);
  WriteTestFile("data/busy.$$$", "BUSY BUSY BUSY\r\n");
  // The age is set 10 seconds back to make the flag stale.
  std::filesystem::last_write_time("data/busy.$$$", std::filesystem::file_time_type::clock::now() -
                                                        std::chrono::seconds(10));
  // The pattern accepts 0 to 4999 ms, so a start that waited 5 seconds or more for the flag would
  // fail.
  EXPECT_EXIT(
      {
        SetExitHandler(ReportCallEnd);
        PushTestKeys(" q");
        MainFlow();
      },
      testing::ExitedWithCode(0), "elapsed=([0-9]{1,3}|[1-4][0-9]{3})\n");
  EXPECT_FALSE(IsFile("data/busy.$$$"));
}

}  // namespace
