// Outside programs on the sysop's screen: what the driver or the archiver writes while
// it runs stays inside the door's window, under status rows that stay where they are,
// and the sysop's keys are its keyboard; the caller sees none of it. The sysop's shell
// has the whole terminal, with job control, however the door was started.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "e2e/download_fixture.h"

namespace e2e {
namespace {

// A protocol driver of the sysop's own, named by its path: more lines than the window
// holds, one on standard error, then a question.
constexpr const char* AskingDriver =
    "#!/bin/sh\n"
    "i=1\n"
    "while [ $i -le 30 ]; do echo \"driver line $i\"; i=$((i+1)); done\n"
    "echo 'driver warning' >&2\n"
    "printf 'Proceed? '\n"
    "read answer\n"
    "echo \"answer was [$answer]\"\n";

constexpr std::string_view Question = "Proceed? ";

// The status rows of this call, as the door draws them.
testing::AssertionResult StatusRowsIn(const std::vector<std::string>& rows) {
  if (rows.size() < 25) return testing::AssertionFailure() << "a screen of " << rows.size();
  if (rows[23].rfind(" Grace Hopper ", 0) != 0 || rows[24].find("Security Level: 100") != 1)
    return testing::AssertionFailure()
           << "rows 24 and 25: \"" << rows[23] << "\", \"" << rows[24] << "\"";
  for (int row = 0; row < 23; ++row)
    if (rows[row].find("Time Left") != std::string::npos)
      return testing::AssertionFailure() << "status text on row " << row + 1;
  return testing::AssertionSuccess();
}

std::vector<std::string> RowsOf(const Terminal& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= screen.Lines; ++row) rows.push_back(screen.RowText(row));
  return rows;
}

// With the sysop's screen (false) and without it (true); as a BBS starts a door, the
// caller's line not the door's terminal.
struct OutsideProgram : DownloadCall, testing::WithParamInterface<bool> {
  void SetUp() override {
    DownloadCall::SetUp();
    Headless = GetParam();
  }

  testing::AssertionResult StartWithDriver() {
    std::string dos = "C:" + dir.Path + "/asking";  // drive C: is the host's root
    std::replace(dos.begin(), dos.end(), '/', '\\');
    WriteCatalogue(dos);
    WriteTestFile(At("asking.com"), AskingDriver);
    std::filesystem::permissions(At("asking.com"), std::filesystem::perms::owner_all);
    DoorOptions options;
    options.CallerIsTerminal = false;
    options.Console = !Headless;
    return StartRemote(options);
  }
};

TEST_P(OutsideProgram, WritesInTheWindowAndReadsTheSysopsKeys) {
  ASSERT_TRUE(StartWithDriver());
  FillBasket();
  Continue(false);
  if (Headless) {
    // Its question finds the end of its input at once; the call goes on.
    ASSERT_TRUE(door.WaitForCallerText("Transfer Successful!"));
  } else {
    ASSERT_TRUE(door.WaitUntil([&] {
      return door.Console.Contains(Question) && door.Console.Contains("driver line 30");
    })) << door.Dump();
    EXPECT_TRUE(StatusRowsIn(RowsOf(door.Console)));
    for (std::string_view text : {Question, std::string_view("driver line 30")})
      EXPECT_LE(door.Console.FindRow(text), 23) << text;
    EXPECT_FALSE(door.Console.Contains("driver line 1 ")) << "scrolled away in the window";
    int row = door.Console.FindRow("driver line 30");
    EXPECT_EQ(door.Console.Fg(1, row), LightGray);
    door.Console.Watch("answer was [yes]");
    door.Type("yes\r");
    ASSERT_TRUE(door.WaitForSeen("answer was [yes]"));
    ASSERT_TRUE(door.WaitForText("Transfer Successful!"));
    EXPECT_TRUE(StatusRowsIn(door.Console.Seen("answer was [yes]")->Screen));
  }
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
  for (const char* text : {"driver line", "driver warning", "Proceed?"})
    EXPECT_EQ(door.Caller.Received.find(text), std::string::npos) << text;
  door.TypeCaller("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

TEST_P(OutsideProgram, ACallerWhoHangsUpEndsItWithNothingTyped) {
  ASSERT_TRUE(StartWithDriver());
  FillBasket();
  Continue(false);
  if (!Headless) {
    ASSERT_TRUE(door.WaitForText(Question));
  }
  close(door.Caller.Master);
  door.Caller.Master = -1;
  door.HasCaller = false;
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(, OutsideProgram, testing::Bool(), [](const auto& info) {
  return info.param ? "WithoutASysopScreen" : "Watched";
});

// The archiver and the protocol driver themselves: their words show below the status
// rows, never over them.
TEST_F(DownloadCall, TheArchiverAndTheDriverKeepToTheWindow) {
  WriteCatalogue();
  door.Console.Watch("adding: QBOXALL.LST");
  DoorOptions options;
  options.CallerIsTerminal = false;
  ASSERT_TRUE(StartRemote(options));
  door.TypeCaller("x");
  ASSERT_TRUE(door.WaitForText("[Q]uit : "));
  door.TypeCaller("z");
  ASSERT_TRUE(door.WaitForSeen(DriverStarts));
  ASSERT_TRUE(Receive(door, {"rz"}, Incoming));
  ASSERT_TRUE(door.WaitForText("Transfer Successful!"));
  for (const std::string& text : {std::string("adding: QBOXALL.LST"), DriverStarts}) {
    const Terminal::Sighting* seen = door.Console.Seen(text);
    ASSERT_NE(seen, nullptr) << text;
    EXPECT_LE(seen->Row, 23) << text;
    EXPECT_TRUE(StatusRowsIn(seen->Screen)) << text;
  }
}

// What bash says when it cannot have the terminal.
constexpr std::string_view NoJobControl = "no job control";
constexpr std::string_view NoTerminalGroup = "cannot set terminal process group";

struct ShellCase {
  const char* Name;
  bool Remote;
  bool CallerIsTerminal;
};

void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.Name; }

struct ShellTest : DoorTest {
  // A remote call on the door's standard handles, at the main menu.
  testing::AssertionResult StartRemote(DoorOptions options) {
    std::string doorSys = RemoteDoorSys("Grace Hopper", 10, 60);
    if (auto started = StartOnStdio(doorSys, options); !started) return started;
    return PassLogo();
  }
};

struct SysopShell : ShellTest, testing::WithParamInterface<ShellCase> {};

TEST_P(SysopShell, HasJobControlOnTheWholeTerminal) {
  DoorOptions options;
  options.Env = {"SHELL=/bin/bash", "HOME=" + dir.Path};
  if (GetParam().Remote) {
    options.CallerIsTerminal = GetParam().CallerIsTerminal;
    ASSERT_TRUE(StartRemote(options));
  } else {
    ASSERT_TRUE(ToMainMenu("Ada Lovelace", options));
  }
  door.Type(Key::AltD);
  ASSERT_TRUE(door.WaitForText("command.com: runs /bin/bash"));
  EXPECT_EQ(door.Console.FindRow("Type EXIT to return to the door....."), 1);
  EXPECT_EQ(door.Console.FindRow("command.com: runs"), 2) << "the shell starts under it";
  door.Type("echo ready-$((6*7))\r");
  ASSERT_TRUE(door.WaitForText("ready-42"));
  door.Type("sleep 60 &\r");
  ASSERT_TRUE(door.WaitForText("[1] "));
  door.Type("jobs\r");
  ASSERT_TRUE(door.WaitForText("Running"));
  door.Type("kill %1\r");
  door.Type("echo cols=$(tput cols)\r");
  EXPECT_TRUE(door.WaitForText("cols=80")) << "the shell's terminal is as wide as the sysop's";
  for (std::string_view warning : {NoJobControl, NoTerminalGroup})
    EXPECT_EQ(door.Console.Received.find(warning), std::string::npos) << warning;
  door.Type("exit\r");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_FALSE(door.Console.Contains("Type EXIT"));
}

// The sysop's terminal goes away while the shell runs: the shell goes with it, and the
// caller, who waited, is served again.
TEST_F(ShellTest, AShellWhoseTerminalClosesEndsAndTheCallGoesOn) {
  DoorOptions options;
  options.CallerIsTerminal = false;
  options.Env = {"SHELL=/bin/sh"};
  ASSERT_TRUE(StartRemote(options));
  door.Type(Key::AltD);
  ASSERT_TRUE(door.WaitForCallerText("Your sysop has dropped to DOS....."));
  ASSERT_TRUE(door.WaitForText("command.com: runs /bin/sh"));
  close(door.Console.Master);
  door.Console.Master = -1;
  door.ServeConsole = false;
  door.TypeCaller("d");
  ASSERT_TRUE(door.WaitForCallerText(" Total Download Bytes : [0]"));
  door.TypeCaller("qq");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(, SysopShell,
                         testing::Values(ShellCase{"LocalLogon", false, false},
                                         ShellCase{"CallersTerminalIsTheDoors", true, true},
                                         ShellCase{"SessionOfItsOwn", true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
