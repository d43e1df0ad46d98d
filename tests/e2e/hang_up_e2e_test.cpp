// A caller who hangs up ends the call wherever the door waits, with nobody pressing a
// key afterwards: the lost-carrier stop, the exit handler, exit code 0, long before the
// three-minute inactivity stop. The door runs as BBS software runs it: in a session of
// its own, the caller's line on its standard input and output, with and without a
// sysop's console.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* CarrierMessage = "Loss of Carrier Detected!  Returning to BBS!";
constexpr const char* HelpText = "H - View this help file.";
constexpr char Xoff = '\x13';
// Noticed, not waited out: far below the inactivity stop, generous for a loaded machine.
constexpr Millis Noticed{10000};

Millis Since(Clock::time_point from) {
  return std::chrono::duration_cast<Millis>(Clock::now() - from);
}

int RowsWith(const Terminal& screen, std::string_view text) {
  int rows = 0;
  for (int row = 1; row <= 25; ++row) rows += screen.RowText(row).find(text) != std::string::npos;
  return rows;
}

struct HangUpCall : DoorTest {
  // One entry in the catalogue, so that the file list waits at its page prompt.
  void WriteCatalogue() {
    std::filesystem::create_directory(At("data"));
    std::filesystem::create_directory(At("files"));
    CatalogueSlot slot;
    slot.FileName = "GAMES.ZIP";
    slot.Desc = "Games";
    WriteTestFile(At("data/Stats.Dat"), CatalogueRecord(0, slot));
    WriteTestFile(At("files/GAMES.ZIP"), std::string(1000, 'g'));
  }

  // A remote call on COM1; options say what the line is.
  testing::AssertionResult StartRemote(bool console, DoorOptions options, bool colour = true) {
    WriteCatalogue();
    WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
    WriteTestFile(At("DOOR.SYS"), RemoteDoorSys("Grace Hopper", 100, 60, 38400, colour));
    if (options.Program == QUARRYBOX_BINARY) options.Args = {"door.cfg"};
    options.Console = console;
    return door.Start(dir.Path, options);
  }

  static DoorOptions OnStdio(bool callerIsTerminal) {
    DoorOptions options;
    options.CallerLine = true;
    options.CallerIsTerminal = callerIsTerminal;
    return options;
  }

  // Serves both screens in short slices until pred holds (the caller's screen may be
  // all there is to serve).
  bool Eventually(const std::function<bool()>& pred) {
    auto deadline = Clock::now() + DefaultWait;
    while (!pred()) {
      if (Clock::now() > deadline || door.Ended) return false;
      door.Pump(Millis{50});
    }
    return true;
  }

  testing::AssertionResult ToMenu() {
    if (auto logo = door.WaitForCallerText(PauseText); !logo) return logo;
    door.TypeCaller(" ");
    return door.WaitForCallerText(MenuPrompt);
  }

  // The caller's terminal goes away: its side of the pty closes.
  void CallerHangsUp() {
    close(door.Caller.Master);
    door.Caller.Master = -1;
    door.HasCaller = false;
  }

  // Hangs up and expects the door to end soon through the lost-carrier stop.
  void ExpectEndAfterHangUp(bool console) {
    auto hungUp = Clock::now();
    CallerHangsUp();
    ASSERT_TRUE(door.WaitForExit(Noticed + Millis{5000}));
    EXPECT_LT(Since(hungUp), Noticed);
    EXPECT_EQ(door.TermSignal(), 0);
    EXPECT_EQ(door.ExitCode(), 0);
    if (!console) return;
    EXPECT_EQ(RowsWith(door.Console, CarrierMessage), 1) << "written once";
    EXPECT_EQ(door.Console.RowText(24), Padded("")) << "the exit handler cleared the status lines";
    EXPECT_EQ(door.Console.RowText(25), Padded(""));
  }
};

struct Place {
  const char* Name;
  bool NeedsConsole;
  // Brings the call to the wait; the caller's screen shows the way there.
  std::function<testing::AssertionResult(HangUpCall&)> Reach;
};

const Place Places[] = {
    {"AtTheLogo", false, [](HangUpCall& t) { return t.door.WaitForCallerText(PauseText); }},
    {"AtTheMenu", false, [](HangUpCall& t) { return t.ToMenu(); }},
    {"InTheFileList", false,
     [](HangUpCall& t) {
       if (auto menu = t.ToMenu(); !menu) return menu;
       t.door.TypeCaller("l");
       return t.door.WaitForCallerText("[M]ark : ");
     }},
    {"InTheBasket", false,
     [](HangUpCall& t) {
       if (auto menu = t.ToMenu(); !menu) return menu;
       t.door.TypeCaller("d");
       return t.door.WaitForCallerText("[Q]uit : ");
     }},
    {"WhileXoffHoldsTheOutput", false,
     [](HangUpCall& t) {
       if (auto menu = t.ToMenu(); !menu) return menu;
       t.door.Settle();
       size_t before = t.door.Caller.Received.size();
       t.door.TypeCaller(std::string("h") + Xoff);
       t.door.Settle(Millis{500});
       if (t.door.Caller.Received.find(HelpText, before) == std::string::npos)
         return testing::AssertionSuccess();
       return testing::AssertionFailure() << "the help went out all the same";
     }},
    // The caller reads nothing and keeps asking for screens: the door's output fills the
    // line and the door waits for room.
    {"WhileTheLineIsFull", false,
     [](HangUpCall& t) {
       if (auto menu = t.ToMenu(); !menu) return menu;
       t.door.Settle();
       t.door.HasCaller = false;
       t.door.TypeCaller(Repeat("h ", 60));
       bool full = t.Eventually([&] {
         int waiting = 0;
         ioctl(t.door.Caller.Master, FIONREAD, &waiting);
         return waiting >= 4000;  // all a pty's reading side reports
       });
       t.door.Pump(Millis{500});  // the door's own queue fills up behind it
       if (full) return testing::AssertionSuccess();
       return testing::AssertionFailure() << "the line never filled";
     }},
    {"InChat", true,
     [](HangUpCall& t) {
       if (auto menu = t.ToMenu(); !menu) return menu;
       t.door.Type(Key::F10);
       return t.door.WaitForCallerText("[ Chat Mode ]");
     }},
};

struct HangUpCase {
  const Place* Where;
  bool Console;
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.Where->Name; }

struct HangUpAnywhere : HangUpCall, testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUpAnywhere, EndsTheCallThroughTheLostCarrierStop) {
  const HangUpCase& c = GetParam();
  ASSERT_TRUE(StartRemote(c.Console, OnStdio(false)));
  ASSERT_TRUE(c.Where->Reach(*this));
  ExpectEndAfterHangUp(c.Console);
}

std::vector<HangUpCase> AllCases() {
  std::vector<HangUpCase> cases;
  for (const Place& p : Places)
    for (bool console : {true, false})
      if (console || !p.NeedsConsole) cases.push_back({&p, console});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(, HangUpAnywhere, testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                           return std::string(info.param.Where->Name) +
                                  (info.param.Console ? "WithConsole" : "WithoutConsole");
                         });

struct StopCase {
  const char* Name;
  std::function<void(Door&)> Stop;
  bool LostCarrier;  // ends as a lost call, with its message
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.Name; }

struct StopWhileXoffHeld : HangUpCall, testing::WithParamInterface<StopCase> {};

// A caller holding XOFF keeps the door from sending, not from ending.
TEST_P(StopWhileXoffHeld, EndsTheCallThroughTheExitHandler) {
  const StopCase& c = GetParam();
  ASSERT_TRUE(StartRemote(true, OnStdio(false), false));  // no colour code ahead of the echo
  ASSERT_TRUE(ToMenu());
  door.Settle();
  door.TypeCaller(std::string("h") + Xoff);
  ASSERT_TRUE(door.WaitForText("Help!!"));  // echoed here, held back from the caller
  door.Settle();
  c.Stop(door);
  ASSERT_TRUE(door.WaitForExit(Noticed));
  EXPECT_EQ(door.TermSignal(), 0);
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_EQ(door.Console.RowText(24), Padded("")) << "the exit handler cleared the status lines";
  EXPECT_EQ(RowsWith(door.Console, CarrierMessage), c.LostCarrier ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    , StopWhileXoffHeld,
    testing::Values(StopCase{"Term", [](Door& d) { d.Kill(SIGTERM); }, false},
                    StopCase{"Int", [](Door& d) { d.Kill(SIGINT); }, false},
                    StopCase{"Hup", [](Door& d) { d.Kill(SIGHUP); }, true},
                    StopCase{"SysopsF9", [](Door& d) { d.Type(Key::F9); }, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The caller's pty as a serial device the door opens itself.
TEST_F(HangUpCall, ADeviceLineHangingUpAtTheMenu) {
  if (door.Caller.SlaveByProc) GTEST_SKIP() << "the caller's pty cannot be opened by name here";
  DoorOptions options;
  options.Env = {"QUARRYBOX_COM1=" + door.Caller.SlavePath};
  ASSERT_TRUE(StartRemote(true, options));
  door.HasCaller = true;  // the harness serves the caller's side all the same
  ASSERT_TRUE(ToMenu());
  door.Settle();
  ExpectEndAfterHangUp(true);
}

// Standard input and output as two pipes, as some BBS software connects a door: the
// caller closing them is the hang-up.
TEST_F(HangUpCall, APipeLineClosedAtTheLogo) {
  std::string in = At("to-door"), out = At("from-door");
  ASSERT_EQ(mkfifo(in.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
  int toDoor = open(in.c_str(), O_RDWR | O_CLOEXEC);  // the door's open does not wait
  int fromDoor = open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(toDoor, 0);
  ASSERT_GE(fromDoor, 0);
  DoorOptions options;
  options.Program = "/bin/bash";
  options.Args = {"-c", "exec \"$0\" door.cfg <to-door >from-door", QUARRYBOX_BINARY};
  ASSERT_TRUE(StartRemote(true, options));
  ASSERT_TRUE(door.WaitForText(PauseText));
  door.Settle();
  auto hungUp = Clock::now();
  close(toDoor);
  close(fromDoor);
  ASSERT_TRUE(door.WaitForExit(Noticed + Millis{5000}));
  EXPECT_LT(Since(hungUp), Noticed);
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_EQ(RowsWith(door.Console, CarrierMessage), 1);
  EXPECT_EQ(door.Console.RowText(24), Padded(""));
}

}  // namespace
}  // namespace e2e
