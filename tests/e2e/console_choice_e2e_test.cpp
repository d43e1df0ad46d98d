// The sysop's screen is never the caller's line: BBS software that makes the caller's
// pty the door's controlling terminal gets no copy of the sysop's screen on it, and a
// QUARRYBOX_CONSOLE that names the caller's line is refused.
#include <string>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

const std::string DefaultConsole = "QUARRYBOX_CONSOLE=";  // empty: as if unset

struct ConsoleChoice : DoorTest {
  testing::AssertionResult StartRemote(DoorOptions options) {
    WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
    WriteTestFile(At("DOOR.SYS"), RemoteDoorSys("Grace Hopper", 100, 60));
    options.Args = {"door.cfg"};
    options.CallerLine = true;
    return door.Start(dir.Path, options);
  }
};

TEST_F(ConsoleChoice, ByDefaultTheCallersTerminalIsNoSysopsScreen) {
  DoorOptions options;
  options.Env = {DefaultConsole};  // the caller's pty is the door's controlling terminal
  ASSERT_TRUE(StartRemote(options));
  ASSERT_TRUE(door.WaitForCallerText(PauseText));
  door.TypeCaller(" ");
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
  door.Settle();
  for (const char* statusText : {"Security Level", "[HOME] For Help", "Time Left"})
    EXPECT_EQ(door.Caller.Received.find(statusText), std::string::npos) << statusText;
  EXPECT_EQ(door.Caller.Received.find("\x1b[?1049"), std::string::npos) << "no screen switch";
  EXPECT_TRUE(door.Console.Received.empty());
  door.TypeCaller("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

// A local logon has no caller's line: the terminal the door runs in is the sysop's.
TEST_F(ConsoleChoice, ALocalLogonKeepsItsTerminalAsTheSysopsScreen) {
  WriteTestFile(At("door.cfg"), DoorConfig("GAP"));
  DoorOptions options;
  options.CallerLine = true;  // here the sysop's own terminal
  options.Env = {DefaultConsole};
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(door.WaitForCallerText("Please enter your name: "));
  door.TypeCaller("Ada Lovelace\r");
  ASSERT_TRUE(door.WaitForCallerText("Security Level: 0"));
}

TEST_F(ConsoleChoice, ASettingThatNamesTheCallersLineIsRefused) {
  if (door.Caller.SlaveByProc) GTEST_SKIP() << "the caller's pty cannot be opened by name here";
  DoorOptions options;
  options.CallerIsTerminal = false;
  options.Env = {"QUARRYBOX_CONSOLE=" + door.Caller.SlavePath};
  ASSERT_TRUE(StartRemote(options));
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_LT(door.Caller.Received.size(), 16u)
      << "no screen reached the caller, only the exit handler's colour";
  EXPECT_NE(door.Stderr.find("quarrybox: ERROR: QUARRYBOX_CONSOLE names the caller's line!"),
            std::string::npos)
      << door.Stderr;
}

}  // namespace
}  // namespace e2e
