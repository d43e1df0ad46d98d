// The command line, the door configuration file and the local logon.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "door/caller_info.h"
#include "door/door_start.h"
#include "door_test_support.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;

// Feeds ReadDoorConfig small configuration files, drop files and typed keys, then checks the
// caller data and the local screen. The DoorConfig fixture resets the door state around a test and
// sets the clock, and its Run writes door.cfg, builds the command line and reads the configuration
// in that order. Inputs that end the program are run in a child process and judged by exit code
// and the report on stderr. The table at the end holds such cases as data for one shared test
// body.
const std::string DoorSys = "COM0:\r\n0\r\n\r\n3\r\n" + std::string(5, '\n') +
                            "Ann Smith\r\nTown\r\n555\r\n\r\n\r\n20\r\n\r\n\r\n\r\n45\r\nGR\r\n";

class DoorConfig : public testing::Test {
 protected:
  // googletest builds a new fixture object per test, so files left by one test are not there for
  // the next.
  TempDir Dir;
  void SetUp() override {
    ResetDoorState();
    StartCallAt(10, 0, 0);
  }
  void TearDown() override { ResetDoorState(); }

  // Writes door.cfg even if args name something else. The program name goes first, so args hold
  // just what a user would type after it.
  static void Run(const std::string& config, std::vector<std::string> args = {"door.cfg"}) {
    WriteTestFile("door.cfg", config);
    Startup.CommandLine = {"quarrybox"};
    Startup.CommandLine.insert(Startup.CommandLine.end(), args.begin(), args.end());
    ReadDoorConfig();
  }
};

TEST_F(DoorConfig, ReadsTypeDirectoryAndLockedSpeed) {
  mkdir("bbs", 0755);
  WriteTestFile("bbs/DOOR.SYS", DoorSys);
  // The type is accepted in lower case and "bbs" gains its closing backslash. The speed is
  // normally on line five. That line is blank here, so the search goes on to the next, and the
  // word after 19200 is ignored.
  Run("gap\r\nbbs\r\nfree\r\nfree\r\n  \r\n 19200 baud\r\n");
  EXPECT_EQ(CallerInfo.DropFilePath, "bbs\\");
  EXPECT_EQ(CallerInfo.LockedBaud, 19200);
  EXPECT_EQ(CallerInfo.UserName, "Ann Smith");
  EXPECT_EQ(CallerInfo.SecurityLevel, 20);
  EXPECT_NE(ScreenDump().find("* Serial port locked at: 19200\n"), std::string::npos);
}

TEST_F(DoorConfig, DirectoryWithBackslashIsKeptAndShortFileIsNotLocked) {
  mkdir("bbs", 0755);
  WriteTestFile("bbs/door.sys", DoorSys);
  // Plain line feeds, a lower-case drop file name and a file that ends after line two must all be
  // accepted. The missing speed line means 0, not an error.
  Run("GAP\nbbs\\\n");
  EXPECT_EQ(CallerInfo.DropFilePath, "bbs\\");
  EXPECT_EQ(CallerInfo.LockedBaud, 0);
  EXPECT_EQ(ScreenDump().find("locked"), std::string::npos);
}

// With no second line the directory is empty, and the closing backslash alone makes it the root,
// hence \DOOR.SYS in the report.
TEST_F(DoorConfig, EmptyDirectoryLineIsTheRoot) {
  SetExitHandler(ReportEnd);
  EXPECT_EXIT(Run("GAP\r\n"), testing::ExitedWithCode(0),
              Literal("* ERROR: \\DOOR.SYS not found!"));
}

TEST_F(DoorConfig, LocalLogonAsksUntilANameIsGiven) {
  // Enter on an empty name brings the second prompt. Two blanks are taken back by two backspaces,
  // the pair of zero and 0x3b is a function key that must add nothing, and "Jo", backspace, "ohn"
  // leaves "John". The s suffix keeps the text after the zero byte.
  PushTestKeys("\r  \b\b\0\x3bJo\bohn Q Public\r"s);
  Run("NOT A TYPE\r\n", {"door.cfg", "/l"});
  EXPECT_EQ(CallerInfo.UserName, "John Q Public");
  EXPECT_EQ(CallerInfo.SecurityLevel, 0);
  EXPECT_EQ(CallerInfo.TimeLeft, 60);
  EXPECT_EQ(ScreenDump(),
            "* Local Logon\n"
            "* Please enter your name:\n"
            "* Please enter your name: John Q Public\n");
}

TEST_F(DoorConfig, LocalLogonTakesNoDropFileAndNoLockNotice) {
  PushTestKeys("Sysop\r");
  Run("WC\r\nnowhere\r\n\r\n\r\n2400\r\n", {"door.cfg", "/L"});
  EXPECT_EQ(CallerInfo.UserName, "Sysop");
  // The directory stays as written, without the backslash a drop file lookup would add, and the
  // speed of 2400 brings no notice.
  EXPECT_EQ(CallerInfo.DropFilePath, "nowhere");
  EXPECT_EQ(ScreenDump().find("locked"), std::string::npos);
}

struct ConfigError {
  const char* Name;
  const char* Config;  // nullptr: no configuration file at all
  std::vector<std::string> Args;
  // Plain text, not a pattern: the test passes it through Literal, since characters such as * and
  // ( have a meaning in a regular expression.
  std::string Report;
};

// googletest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const ConfigError& c, std::ostream* os) { *os << c.Name; }

class DoorConfigErrors : public DoorConfig, public testing::WithParamInterface<ConfigError> {};

TEST_P(DoorConfigErrors, ReportOnTheLocalScreenAndEndWithCodeZero) {
  const ConfigError& c = GetParam();
  SetExitHandler(ReportEnd);
  // Does not use Run, which would create door.cfg in any case, while a null Config needs it
  // absent. The lambda also keeps the commas of its body out of the macro's arguments.
  auto run = [&] {
    if (c.Config != nullptr) WriteTestFile("door.cfg", c.Config);
    Startup.CommandLine = {"quarrybox"};
    Startup.CommandLine.insert(Startup.CommandLine.end(), c.Args.begin(), c.Args.end());
    ReadDoorConfig();
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "\n" + Literal(c.Report) + "\n");
}

// The Name fields become parts of test names, so they must be unique and free of blanks and
// punctuation. The reports also settle letter case: the configuration file's name is shown as
// typed, whereas the type and the directory appear in capitals.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoorConfigErrors,
    testing::Values(
        ConfigError{"NoArgument",
                    "GAP\r\n",
                    {},
                    "* ERROR: Config file name not specified on command line!"},
        ConfigError{
            "MissingFile", nullptr, {"Missing.Cfg"}, "* ERROR: Unable to open file 'Missing.Cfg'!"},
        ConfigError{"DirectoryAsFile", nullptr, {"."}, "* ERROR: Unable to open file '.'!"},
        ConfigError{"LockedSpeedNotANumber",
                    "GAP\r\n\r\n\r\n\r\nfast\r\n",
                    {"door.cfg"},
                    "* Error in configuration file 'door.cfg'!"},
        ConfigError{
            "EmptyType", "", {"door.cfg"}, "* Error in configuration--invalid BBS type ''!"},
        ConfigError{"TypeWithTrailingBlank",
                    "GAP \r\n",
                    {"door.cfg"},
                    "* Error in configuration--invalid BBS type 'GAP '!"},
        ConfigError{"TypeUpperCased",
                    "Maximus\r\n",
                    {"door.cfg"},
                    "* Error in configuration--invalid BBS type 'MAXIMUS'!"},
        ConfigError{"LowerCaseDirInReport",
                    "gap\r\nc:\\bbs\r\n",
                    {"door.cfg"},
                    "* ERROR: C:\\BBS\\DOOR.SYS not found!"}),
    [](const testing::TestParamInfo<ConfigError>& info) { return info.param.Name; });

}  // namespace
