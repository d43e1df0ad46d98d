// The start of a call, the multitasker probes and the exit handler.
#include "door/door_start.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/caller_info.h"
#include "door_test_support.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "platform/idle.h"
#include "platform/pc/software_interrupts.h"
#include "platform/settings.h"
#include "platform/signals.h"
#include "support/temp_dir.h"
#include "term/ansi_emulator.h"

namespace {

// Starts calls through DoorStart and checks the caller data, the window and the status lines it
// sets up, then how a call ends. The fixture supplies a clock at 09:30:15, a configuration and a
// drop file, so a test just chooses arguments and keys. Endings run in a child process, with a
// reporting exit handler whose time and screen text on stderr show whether the closing pause took
// place. A last test asks the simulated DOS interrupts directly, without the fixture.
const std::string DoorSys = "COM0:\r\n0\r\n\r\n2\r\n\r\n\r\n\r\n\r\n\r\nSam\r\n";

class DoorStartTest : public testing::Test {
 protected:
  TempDir Dir;
  void SetUp() override {
    ResetDoorState();
    StartCallAt(9, 30, 15);
    WriteTestFile("door.cfg", "GAP\r\n.\r\n");
    WriteTestFile("door.sys", DoorSys);
  }
  void TearDown() override { ResetDoorState(); }
  // A local call from the drop file, somebody at the keyboard of the headless screen.
  static void StartLocalCall(const std::vector<std::string>& args) {
    // The waiting key counts as somebody being present. Without it a local call on the headless
    // screen ends with code 1, as ALocalCallWithNobodyAtAScreenEndsAtOnce shows.
    PushTestKeys(" ");
    DoorStart(args);
  }
};

TEST_F(DoorStartTest, LocalLogonSetsUpTheDoorWindowAndStatusLine) {
  // Leaves text and an odd colour behind on purpose, so that the blank rows and attribute 7
  // checked below prove that DoorStart cleared them.
  ConsoleWrite("left over", 0x1F);
  Emulator.CurrentAttr = 0x4E;
  PushTestKeys("Jane Q Doe\r");
  // Three seconds in microseconds. The start time must therefore read 09:30:18, the moment of
  // DoorStart and not that of the fixture's setup.
  AdvanceFakeClock(3 * 1000000);
  DoorStart({"quarrybox", "door.cfg", "/L"});
  EXPECT_EQ(CallerInfo.UserName, "Jane Q Doe");
  EXPECT_EQ(CallerInfo.FirstName, "Jane");
  // "/L" stands where an interrupt line could be given. It is not a number, so the value stays 0.
  EXPECT_EQ(CallerInfo.IrqNumber, 0);
  EXPECT_EQ(Startup.Multitasker, HostMultitasker);
  EXPECT_EQ(Startup.VideoSegment, 0xB800);
  EXPECT_EQ(CallerInfo.StartTime.Hour, 9);
  EXPECT_EQ(CallerInfo.StartTime.Minute, 30);
  EXPECT_EQ(CallerInfo.StartTime.Second, 18);
  EXPECT_EQ(Emulator.CurrentAttr, 7);
  int x1, y1, x2, y2;
  GetTextWindow(x1, y1, x2, y2);
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(y1, 1);
  EXPECT_EQ(x2, 80);
  // The window ends at row 23 to keep scrolling text out of the status lines in rows 24 and 25.
  EXPECT_EQ(y2, 23);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  for (int y = 1; y <= 23; ++y) EXPECT_EQ(ScreenRowText(y), std::string(80, ' ')) << y;
  EXPECT_EQ(ScreenAttrAt(1, 1), 7);
  EXPECT_EQ(ScreenRowText(24).substr(0, 12), " Jane Q Doe ");
  EXPECT_EQ(ScreenRowText(25).substr(51, 7), "(LOCAL)");
  EXPECT_EQ(ScreenAttrAt(80, 25), 0x70);
}

TEST_F(DoorStartTest, OneWordNameIsItsOwnFirstName) {
  StartLocalCall({"quarrybox", "door.cfg"});
  EXPECT_EQ(CallerInfo.UserName, "Sam");
  EXPECT_EQ(CallerInfo.FirstName, "Sam");
  EXPECT_EQ(CallerInfo.NodeNumber, 2);
}

TEST_F(DoorStartTest, SecondArgumentIsTheInterruptLine) {
  StartLocalCall({"quarrybox", "door.cfg", "15"});
  EXPECT_EQ(CallerInfo.IrqNumber, 15);
  // Clears the 15 from the first call, so that the 0 expected next comes from "IRQ5" not being a
  // number.
  ResetCallerInfo();
  StartLocalCall({"quarrybox", "door.cfg", "IRQ5"});
  EXPECT_EQ(CallerInfo.IrqNumber, 0);
}

TEST_F(DoorStartTest, ALocalCallWithNobodyAtAScreenEndsAtOnce) {
  EXPECT_EXIT(DoorStart({"quarrybox", "door.cfg"}), testing::ExitedWithCode(1),
              Literal("ERROR: A local logon needs a local screen, and there is none!"));
}

TEST_F(DoorStartTest, InterruptLineOutsideZeroToFifteenEndsTheDoor) {
  // One value just past each end of the range, and one too large for 16 bits.
  for (const char* irq : {"16", "-1", "99999"}) {
    EXPECT_EXIT(
        {
          std::atexit(ReportEnd);  // DoorStart installs its own exit handler
          DoorStart({"quarrybox", "door.cfg", irq});
        },
        testing::ExitedWithCode(0), Literal("* ERROR: Invalid Nonstandard IRQ!\n"))
        << irq;
  }
}

// The sysop's screen of a local call on a pty of its own, nobody reading it.
void StartConsoleOnPty() {
  int master, slave;
  winsize size{25, 80, 0, 0};
  // Exit code 3 differs from the 0 the test expects, so a failed setup cannot pass for a good
  // ending.
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::exit(3);
  setenv("TERM", "xterm-256color", 1);
  // The console is named by a path to the open slave descriptor, so both descriptors must stay
  // open while it is used. The settings are reloaded after the environment changes and before
  // ConsoleStart, which would otherwise work from the old ones. Call it in a child process, as it
  // alters the environment.
  setenv("QUARRYBOX_CONSOLE", ("/proc/self/fd/" + std::to_string(slave)).c_str(), 1);
  ReloadPlatformConfig();
  ConsoleStart();
}

// The last screen of a local call stays two seconds for the sysop to read; without a
// local screen there is nobody to read it. Started at 09:30:15.
TEST_F(DoorStartTest, ExitHandlerClearsTheStatusRowsAfterTheClosingPause) {
  for (bool screen : {true, false}) {
    // With a screen the two-second pause moves the clock from :15 to :17, without one it stays at
    // :15. The handler is set after StartLocalCall because DoorStart installs its own. The pattern
    // covers the whole of stderr, so a status row left on the screen would fail it.
    EXPECT_EXIT(
        {
          if (screen) StartConsoleOnPty();
          StartLocalCall({"quarrybox", "door.cfg"});
          ConsoleWrite("last words", 7);
          SetExitHandler(DoorExitThenReport);
          Halt(0);
        },
        testing::ExitedWithCode(0),
        std::string("^ended at 09:30:1") + (screen ? "7" : "5") + "\nlast words\n$")
        << screen;
  }
}

// WhereX and WhereY count from the window's corner, so cursor 1,1 in the window 1,24-80,25 means
// screen row 24.
void ReportWindowAndCursor() {
  int x1, y1, x2, y2;
  GetTextWindow(x1, y1, x2, y2);
  std::fprintf(stderr, "window %d,%d-%d,%d cursor %d,%d attr %d\n", x1, y1, x2, y2, WhereX(),
               WhereY(), ScreenAttrAt(80, 25));
}

TEST_F(DoorStartTest, ExitHandlerLeavesCursorAtStartOfRow24) {
  StartLocalCall({"quarrybox", "door.cfg"});
  // The handler holds back later stop signals for good, so it runs in a child only.
  EXPECT_EXIT(
      {
        DoorExitHandler();
        ReportWindowAndCursor();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^window 1,24-80,25 cursor 1,1 attr 7\n$");
}

// A hang-up signal is a lost carrier: its message, and no closing pause.
TEST_F(DoorStartTest, HangUpEndsTheDoorAsALostCarrier) {
  StartLocalCall({"quarrybox", "door.cfg"});
  SetExitHandler(DoorExitThenReport);
  EXPECT_EXIT(
      {
        raise(SIGHUP);
        EXPECT_TRUE(HangupReceived());
        Idle();
      },
      testing::ExitedWithCode(0),
      "^ended at 09:30:15\n" + Literal("Loss of Carrier Detected!  Returning to BBS!\n") + "$");
}

TEST(Multitasker, DosProbesFindNothingAndTheHostIsReported) {
  Registers r;
  r.ax = 0x2B01;
  r.cx = 0x4445;
  r.dx = 0x5351;
  Intr(0x21, r);
  EXPECT_EQ(LowByte(r.ax), 0xFF);
  // The answer comes back in the same ax that carried the request, so the registers are cleared
  // between probes to keep one result from passing for the next.
  r = {};
  r.ax = 0x1600;
  Intr(0x2F, r);
  EXPECT_EQ(LowByte(r.ax), 0x00);
  r = {};
  r.ax = 0x3000;
  Intr(0x21, r);
  EXPECT_EQ(LowByte(r.ax), 5);
  EXPECT_EQ(HighByte(r.ax), 0);
  r = {};
  r.ax = 0x0F00;
  Intr(0x10, r);
  EXPECT_EQ(LowByte(r.ax), 3);
  EXPECT_EQ(HighByte(r.ax), 80);
  // With the probes finding nothing, detection must fall back to HostMultitasker, the value
  // DoorStart also leaves in Startup.
  EXPECT_EQ(DetectMultitasker(), HostMultitasker);
}

}  // namespace
