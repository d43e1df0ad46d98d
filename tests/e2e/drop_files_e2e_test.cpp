// The drop files from the built door: every report of the readers, exactly as the
// sysop sees it, before the caller's line is touched; and a drop-file call that reaches
// the main menu.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

// count lines of "0", some of them replaced (numbered from 1), with CR LF line ends.
std::string Lines(int count, const std::map<int, std::string>& changes = {}) {
  std::string text;
  for (int line = 1; line <= count; ++line) {
    auto changed = changes.find(line);
    text += (changed != changes.end() ? changed->second : "0") + "\r\n";
  }
  return text;
}

// PCBOARD.SYS naming the caller's USERS record; USERS of 400-byte records.
std::string PcBoardSys(uint16_t userRecord) {
  std::string r(128, ' ');
  r[11] = 'Y';
  r.replace(18, 5, "2400 ");
  r[23] = static_cast<char>(userRecord & 0xFF);
  r[24] = static_cast<char>(userRecord >> 8);
  r.replace(84, 12, "GRACE HOPPER");
  r[109] = 45;
  r[110] = 0;
  r[111] = 1;
  r[125] = '1';
  return r;
}
const std::string TwoUsers(800, ' ');

struct DropFile {
  std::string Name;  // ending in "/": a directory of that name
  std::string Content;
  bool ReadOnly = false;
};

struct ReportCase {
  const char* Name;
  const char* BbsType;
  std::vector<DropFile> Files;
  std::string Report;
  // For a file error, what the line on standard error adds: the host path below the
  // drop directory and the host's error text.
  std::string HostError = "";
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.Name; }

const std::string NoFile = ": No such file or directory";

const ReportCase ReportCases[] = {
    {"DoorSysMissing", "GAP", {}, "■ ERROR: DROP\\DOOR.SYS not found!", "door.sys" + NoFile},
    {"DorInfoMissing", "RBBS", {},
     "■ ERROR: DROP\\DORINFO1.DEF not found!", "dorinfo1.def" + NoFile},
    {"ChainMissing", "WWIV", {}, "■ ERROR: DROP\\CHAIN.TXT not found!", "CHAIN.TXT" + NoFile},
    {"TriBbsMissing", "TRIBBS", {}, "■ ERROR: DROP\\TRIBBS.SYS not found!", "tribbs.sys" + NoFile},
    {"CallInfoMissing", "WC", {},
     "■ ERROR: DROP\\CALLINFO.BBS not found!", "callinfo.bbs" + NoFile},
    {"SfDoorsMissing", "SF", {}, "■ ERROR: DROP\\SFDOORS.DAT not found!", "sfdoors.dat" + NoFile},
    {"PcBoardMissing", "PCB", {{"USERS", TwoUsers}},
     "■ ERROR: DROP\\PCBOARD.SYS not found!", "pcboard.sys" + NoFile},
    {"UsersMissing", "PCB", {{"pcboard.sys", PcBoardSys(1)}},
     "■ ERROR: DROP\\USERS not found!", "USERS" + NoFile},
    {"Door32Missing", "DOOR32", {}, "■ ERROR: DROP\\DOOR32.SYS not found!", "door32.sys" + NoFile},
    {"ReadOnlyDoorSys",
     "GAP",
     {{"DOOR.SYS", DoorSys("Grace Hopper", 100, 45), true}},
     "■ ERROR: DROP\\DOOR.SYS is read-only!",
     "DOOR.SYS: Permission denied"},

    {"DoorSysNotANumber",
     "GAP",
     {{"door.sys", Lines(38, {{1, "COM0:"}, {4, "four"}})}},
     "■ ERROR: Could not read from file: DROP\\DOOR.SYS"},
    {"DorInfoSpeedWithoutBlank",
     "RBBS",
     {{"DORINFO1.DEF", Lines(12, {{5, "19200BAUD"}})}},
     "■ ERROR reading from file: DROP\\DORINFO1.DEF"},
    {"ChainNotANumber",
     "WWIV",
     {{"chain.txt", Lines(21, {{11, "1x"}})}},
     "■ ERROR reading from file: DROP\\CHAIN.TXT!"},
    {"TriBbsNotANumber",
     "TRIBBS",
     {{"tribbs.sys", Lines(19, {{13, "$XYZ"}})}},
     "■ ERROR reading from file: DROP\\TRIBBS.SYS!"},
    {"CallInfoNotANumber",
     "WC",
     {{"callinfo.bbs", Lines(35, {{35, "three"}})}},
     "■ ERROR reading from file: DROP\\CALLINFO.BBS!"},
    {"SfDoorsNotANumber",
     "SF",
     {{"sfdoors.dat", Lines(24, {{5, "2400.0"}})}},
     "■ ERROR reading from file: DROP\\SFDOORS.DAT!"},
    {"PcBoardShort",
     "PCB",
     {{"pcboard.sys", PcBoardSys(1).substr(0, 127)}, {"USERS", TwoUsers}},
     "■ ERROR reading from file: DROP\\PCBOARD.SYS!"},
    {"UsersRecordZero",
     "PCB",
     {{"pcboard.sys", PcBoardSys(0)}, {"USERS", TwoUsers}},
     "■ ERROR reading from file: DROP\\USERS!"},
    {"UsersRecordPastTheEnd",
     "PCB",
     {{"pcboard.sys", PcBoardSys(3)}, {"USERS", TwoUsers}},
     "■ ERROR reading from file: DROP\\USERS!"},
    {"Door32NotANumber",
     "DOOR32",
     {{"door32.sys", Lines(11, {{8, "hi"}})}},
     "■ ERROR reading from file: DROP\\DOOR32.SYS!"},

    // The presence test and the reading use different spellings of these two names; on
    // Linux each can be a different entry.
    {"TriBbsUnopenable",
     "TRIBBS",
     {{"tribbs.sys", Lines(19)}, {"TRIBBS.SYS/", ""}},
     "■ ERROR opening file:  DROP\\TRIBBS.SYS!", "TRIBBS.SYS: Is a directory"},
    {"UsersUnopenable",
     "PCB",
     {{"pcboard.sys", PcBoardSys(1)}, {"USERS", TwoUsers}, {"users/", ""}},
     "■ ERROR opening file:  DROP\\USERS!", "users: Is a directory"},

    {"Door32UnknownCommType",
     "DOOR32",
     {{"door32.sys", Lines(11, {{1, "7"}})}},
     "■ ERROR: Unknown comm type 7 in DOOR32.SYS!"},
    {"Door32TelnetWithoutItsSocket",
     "DOOR32",
     {{"door32.sys", Lines(11, {{1, "2"}, {2, "99"}})}},
     "■ ERROR: DOOR32.SYS socket handle 99 is not an open socket!"},
};

struct DropFileReport : DoorTest, testing::WithParamInterface<ReportCase> {};

TEST_P(DropFileReport, StandsAloneOnTheSysopsScreenAndTheDoorEndsWithExitCodeZero) {
  const ReportCase& c = GetParam();
  std::filesystem::create_directory(At("drop"));
  for (const DropFile& file : c.Files) {
    std::string path = At("drop/" + file.Name);
    if (file.Name.back() == '/') {
      std::filesystem::create_directory(path);
      continue;
    }
    WriteTestFile(path, file.Content);
    if (file.ReadOnly) chmod(path.c_str(), 0444);
  }
  WriteTestFile(At("door.cfg"), DoorConfig(c.BbsType, "drop"));
  DoorOptions options;
  options.Args = {"door.cfg"};
  options.CallerLine = true;  // a caller who must see none of it
  options.Env = FastClock(20);  // the exit handler's pause for the sysop to read
  door.Console.Watch(c.Report);
  door.Console.Watch(Padded(c.Report));  // the whole row: nothing before or after it
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  ASSERT_TRUE(door.Console.Seen(c.Report)) << door.Dump();
  EXPECT_TRUE(door.Console.Seen(Padded(c.Report)));
  EXPECT_EQ(door.Console.Seen(c.Report)->Col, 1);
  const std::string& shown = door.Console.Received;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\a'), 2) << "two bells";
  EXPECT_EQ(door.Caller.Received, "") << "the report is the sysop's alone";
  EXPECT_FALSE(Exists(At("data"))) << "the door stopped before its own start-up";
  std::string line = "quarrybox: " + c.Report.substr(std::string("■ ").size());
  if (!c.HostError.empty()) line += " (" + At("drop/" + c.HostError) + ")";
  EXPECT_EQ(door.Stderr, line + "\n") << "the report on standard error as well";
}

INSTANTIATE_TEST_SUITE_P(, DropFileReport, testing::ValuesIn(ReportCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// COM0: is a local call whatever speed line 2 gives: the caller's line stays silent and
// the sysop's status line shows the drop file's caller. The file comes as Linux BBS
// software may write it: lower-case name, LF line ends, an absolute Linux directory.
TEST_F(DoorTest, ADoorSysCallOnComZeroReachesTheMainMenu) {
  std::string doorSys = DoorSys("Grace Hopper", 250, 45);
  doorSys.replace(doorSys.find("COM0:\r\n0\r\n"), 10, "COM0:\r\n38400\r\n");
  std::string unixLines;
  for (char ch : doorSys)
    if (ch != '\r') unixLines += ch;
  std::filesystem::create_directory(At("node1"));
  WriteTestFile(At("node1/door.sys"), unixLines);
  WriteTestFile(At("door.cfg"), DoorConfig("GAP", At("node1")));
  DoorOptions options;
  options.Args = {"door.cfg"};
  options.CallerLine = true;
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(PassLogo());
  door.Settle();
  const Terminal& screen = door.Console;
  EXPECT_EQ(screen.RowText(24, 1, 14), " Grace Hopper ");
  EXPECT_EQ(screen.RowText(25, 1, 21), " Security Level: 250 ");
  EXPECT_EQ(screen.RowText(25, 52, 7), "(LOCAL)");
  EXPECT_EQ(screen.RowText(25, 66, 14), "Time Left : 45");
  EXPECT_EQ(door.Caller.Received, "") << "a local call sends nothing";
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

}  // namespace
}  // namespace e2e
