// The command line and the door configuration: every mistake is two bells and one
// line on the sysop's screen, the same line on standard error (with the host's error
// for a file), and the door goes back to the BBS with exit code 0.
#include <algorithm>
#include <ostream>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

struct StartupCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Config;  // nullptr: no door.cfg
  const char* Message;
  const char* HostError = nullptr;  // for a file: what standard error adds
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.Name; }

const char* const GapConfig = "GAP\r\n.\r\nfree\r\nfree\r\n0\r\n";

const StartupCase StartupCases[] = {
    {"NoArguments", {}, nullptr, "■ ERROR: Config file name not specified on command line!"},
    {"ConfigMissing",
     {"nothere.cfg", "/L"},
     nullptr,
     "■ ERROR: Unable to open file 'nothere.cfg'!",
     "nothere.cfg: No such file or directory"},
    {"LockedSpeedNotANumber",
     {"door.cfg", "/L"},
     "GAP\r\n.\r\nfree\r\nfree\r\nfast\r\n",
     "■ Error in configuration file 'door.cfg'!"},
    {"UnknownBbsType",
     {"door.cfg"},
     "FOO\r\n.\r\nfree\r\nfree\r\n0\r\n",
     "■ Error in configuration--invalid BBS type 'FOO'!"},
    {"BbsTypeWithATrailingBlank",
     {"door.cfg", "0"},
     "gap \r\n.\r\nfree\r\nfree\r\n0\r\n",
     "■ Error in configuration--invalid BBS type 'GAP '!"},
    {"EmptyConfig", {"door.cfg"}, "", "■ Error in configuration--invalid BBS type ''!"},
    {"IrqAbove15", {"door.cfg", "16"}, GapConfig, "■ ERROR: Invalid Nonstandard IRQ!"},
    {"NegativeIrq", {"door.cfg", "-1"}, GapConfig, "■ ERROR: Invalid Nonstandard IRQ!"},
};

struct StartupError : DoorTest, testing::WithParamInterface<StartupCase> {
  // Starts the door for the case and waits for its end with exit code 0.
  void Run(DoorOptions options) {
    const StartupCase& c = GetParam();
    if (c.Config) WriteTestFile(At("door.cfg"), c.Config);
    WriteTestFile(At("DOOR.SYS"), DoorSys("John Smith", 100, 45));
    options.Args = c.Args;
    door.Console.Watch(c.Message);
    ASSERT_TRUE(door.Start(dir.Path, options));
    ASSERT_TRUE(door.WaitForExit());
    EXPECT_EQ(door.ExitCode(), 0);
    std::string line = "quarrybox: " + std::string(c.Message).substr(std::string("■ ").size());
    if (c.HostError) line += " (" + At(c.HostError) + ")";
    EXPECT_EQ(door.Stderr, line + "\n");
    EXPECT_FALSE(Exists(At("data"))) << "the door stopped before its own start-up";
    EXPECT_FALSE(Exists(At("activity.log")));
  }
};

TEST_P(StartupError, ShowsItsMessageAndEndsWithExitCodeZero) {
  Run({});
  EXPECT_TRUE(door.Console.Seen(GetParam().Message)) << door.Dump();
  EXPECT_GE(std::count(door.Console.Received.begin(), door.Console.Received.end(), '\a'), 2)
      << "two bells before the message";
}

// Under a BBS that gives the door no screen: the report is still there to be read.
TEST_P(StartupError, WithoutASysopScreenIsOnStandardError) {
  DoorOptions options;
  options.Console = false;
  options.CallerLine = true;
  Run(options);
  EXPECT_EQ(door.Caller.Received, "") << "the caller is not told the door's troubles";
}

INSTANTIATE_TEST_SUITE_P(, StartupError, testing::ValuesIn(StartupCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DoorTest, AnIrqThatIsNotANumberMeansTheStandardLine) {
  WriteTestFile(At("door.cfg"), GapConfig);
  WriteTestFile(At("DOOR.SYS"), DoorSys("John Smith", 100, 45));
  DoorOptions options;
  options.Args = {"door.cfg", "five"};
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(PassLogo());
}

}  // namespace
}  // namespace e2e
