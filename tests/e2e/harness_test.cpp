// The harness against a stand-in program, so that a failing door test is the door's.
#include "e2e/harness.h"

#include <signal.h>

namespace e2e {
namespace {

struct HarnessTest : testing::Test {
  void TearDown() override { DumpOnFailure(door); }
  DoorOptions Fake(std::vector<std::string> args) {
    DoorOptions options;
    options.Program = FAKE_DOOR_BINARY;
    options.Args = std::move(args);
    return options;
  }
  // Declared before door, so it is destroyed after it: the directory outlives the Door that was
  // started in it.
  TempDirectory dir;
  Door door;
};

TEST_F(HarnessTest, RendersTheConsoleAsATerminalWouldAndAnswersItsQueries) {
  // Has to be registered before the start: the text is gone again by the time the screen is read,
  // and Contains sees just what stands there now.
  door.Console.Watch("flash");
  ASSERT_TRUE(door.Start(dir.Path, Fake({"show", "7"})));
  ASSERT_TRUE(door.WaitForText("status"));
  door.Settle();
  const Terminal& screen = door.Console;
  ASSERT_TRUE(screen.Seen("flash")) << "a text cleared away again is still noted";
  EXPECT_EQ(screen.Seen("flash")->Row, 12);
  EXPECT_EQ(screen.Seen("flash")->Col, 5);
  EXPECT_EQ(screen.Seen("flash")->Fg, Cyan);
  EXPECT_FALSE(screen.Contains("flash"));
  // RowText takes the row first, then column and length, while Fg, Bg and CharAt take the column
  // first. "Blue on red" fills columns 1 to 11, so column 12 is the uncoloured blank and Yellow
  // begins at 13.
  EXPECT_EQ(screen.RowText(1, 1, 18), "Blue on red Yellow");
  EXPECT_EQ(screen.Fg(1, 1), Blue);
  EXPECT_EQ(screen.Bg(1, 1), Red);
  EXPECT_EQ(screen.Fg(13, 1), Yellow);
  EXPECT_EQ(screen.Bg(13, 1), Black);
  EXPECT_EQ(screen.Fg(12, 1), LightGray) << "the terminal's default colours read as the PC's";
  // 201 and 205 are ╔ and ═ in code page 437; U+2557 is ╗.
  EXPECT_EQ(screen.Cp437At(1, 2), 201);
  EXPECT_EQ(screen.Cp437At(2, 2), 205);
  EXPECT_EQ(screen.CharAt(3, 2), U'\u2557');
  EXPECT_EQ(screen.FindRow("frame"), 2);
  EXPECT_TRUE(screen.Blink(1, 25));
  EXPECT_EQ(screen.Fg(1, 25), Black);
  EXPECT_EQ(screen.Bg(1, 25), LightGray);
  EXPECT_NE(screen.RowText(3).find("reply [?"), std::string::npos) << "device attributes";
  EXPECT_EQ(screen.CursorCol(), 20);
  EXPECT_EQ(screen.CursorRow(), 10);
  EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(HarnessTest, TypesFunctionKeysAsXtermSendsThemAndReportsTheExitCode) {
  ASSERT_TRUE(door.Start(dir.Path, Fake({"show", "7"})));
  ASSERT_TRUE(door.WaitForText("status"));
  door.Type(Key::F6);
  door.Type(Key::AltD);
  // F6 is ESC [ 1 7 ~ and Alt-D is ESC d, eight bytes in the order typed.
  ASSERT_TRUE(door.WaitForRow(5, "keys 1b 5b 31 37 7e 1b 64"));
  EXPECT_FALSE(door.WaitForExit(Millis{100})) << "a running program is not taken as ended";
  EXPECT_EQ(door.ExitCode(), -1);
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 7);
}

TEST_F(HarnessTest, ShowsACallersCodePage437BytesAndTakesTheirKeys) {
  DoorOptions options = Fake({"show", "3"});
  options.CallerLine = true;
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(door.WaitForCallerText("╔═╗ Caller"));
  EXPECT_EQ(door.Caller.Fg(1, 1), Yellow) << "bold brown is yellow";
  EXPECT_EQ(door.Caller.Bg(1, 1), Blue);
  EXPECT_EQ(door.Caller.Cp437At(1, 1), 201);
  // x is 0x78 and q 0x71. The q also ends the program, so the echoed bytes are read from the
  // screen that remains after the exit.
  door.TypeCaller("xq");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 3);
  EXPECT_NE(door.Caller.RowText(3).find("caller 78 71"), std::string::npos);
}

// What the two kinds of callers' terminals make of the same bytes: where the cursor ends.
// "@" stands for the glyph ▓ in the terminal's character set.
TEST(CallerTerminalModels, AnAnsiBbsTerminalHomesOnAClearAndWrapsAtOnceAVt100OneDoesNeither) {
  struct Case {
    const char* Name;
    std::string Bytes;
    int AnsiBbsCol, AnsiBbsRow, Vt100Col, Vt100Row;
  };
  const std::string row80 = std::string(79, 'x') + "@";
  // Expected positions are column, then row. In "80 columns and a line end" the ANSI-BBS model
  // wraps to row 2 at once and the line end takes it to row 3; the VT100 model waits at column 80,
  // so the same line end leaves it on row 2.
  const Case cases[] = {
      {"a clear", "\x1b[5;9Habc\x1b[2J", 1, 1, 12, 5},
      {"another erase", "\x1b[5;9H\x1b[1J", 9, 5, 9, 5},
      {"a form feed", "\x1b[5;9H\f", 1, 1, 9, 6},
      {"80 columns and a line end", row80 + "\r\n", 1, 3, 1, 2},
      {"80 columns and a glyph", row80 + "y", 2, 2, 2, 2},
      {"80 columns on the last row", "\x1b[25;1H" + row80, 1, 25, 80, 25},
      {"a cursor move to column 80", "\x1b[3;80H", 80, 3, 80, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (bool ansiBbs : {true, false}) {
      for (bool cp437 : {true, false}) {
        Terminal t(cp437);
        t.AnsiBbs = ansiBbs;
        // A fresh copy for each run, since the byte or bytes put in for "@" differ between the
        // character sets.
        std::string bytes = c.Bytes;
        if (size_t at = bytes.find('@'); at != std::string::npos)
          bytes.replace(at, 1, cp437 ? "\xB2" : "▓");
        t.Feed(bytes);
        EXPECT_EQ(t.CursorCol(), ansiBbs ? c.AnsiBbsCol : c.Vt100Col) << ansiBbs << cp437;
        EXPECT_EQ(t.CursorRow(), ansiBbs ? c.AnsiBbsRow : c.Vt100Row) << ansiBbs << cp437;
      }
    }
  }
}

TEST_F(HarnessTest, HandsTheConsoleDownAsADescriptorWhereItsNameDoesNotOpen) {
  door.Console.SlaveByProc = true;
  // /proc/self is resolved by the process that opens the path, so the name leads to the console
  // just where that process holds it on this descriptor.
  door.Console.SlavePath = "/proc/self/fd/" + std::to_string(InheritedConsoleFd);
  ASSERT_TRUE(door.Start(dir.Path, Fake({"show", "4"})));
  ASSERT_TRUE(door.WaitForText("status"));
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 4);
}

TEST_F(HarnessTest, EndsAProgramBySignal) {
  ASSERT_TRUE(door.Start(dir.Path, Fake({"show", "0"})));
  ASSERT_TRUE(door.WaitForText("status"));
  door.Kill(SIGTERM);
  ASSERT_TRUE(door.WaitForExit());
  // ExitCode is -1 for a running program as well as for a killed one; TermSignal tells which
  // signal ended it.
  EXPECT_EQ(door.TermSignal(), SIGTERM);
  EXPECT_EQ(door.ExitCode(), -1);
}

// The door's key wait blocks in poll(); the watchdog tests rely on libfaketime
// shortening those waits along with speeding up the clock.
TEST_F(HarnessTest, FastClockShortensPollTimeouts) {
  // 120000 ms at 60 times the speed is 2 seconds of real time, well under the limit of 10. The
  // clock setting goes into the program's environment, so the times taken here stay real.
  DoorOptions options = Fake({"wait", "120000"});
  options.Env = FastClock(60);
  ASSERT_TRUE(door.Start(dir.Path, options));
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(door.WaitForExit(Millis{20000}));
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_TRUE(door.Console.Contains("waited"));
  EXPECT_LT(took, std::chrono::seconds(10)) << "two minutes of poll() at 60 times the speed";
}

}  // namespace
}  // namespace e2e
