// RunProgram: the run, batch files through the interpreter, the failure codes with
// their red lines on both screens, a program's own failure on the local screen, and red
// in force afterwards.
#include "platform/console/console.h"
#include "runner_fixture.h"
#include "term/ansi_emulator.h"
#include "term/door_output.h"

namespace {

const std::string Red = AnsiColorCode(0x04);
const std::string Grey = AnsiColorCode(0x07);

// Adds an interpreter that only logs its call, and one check for the red failure line as the
// caller and the sysop each get it.
class RunProgramTest : public RunnerTest {
 protected:
  // A fake interpreter that records how it was called.
  void UseFakeInterpreter(const std::string& options) {
    // The options are joined to the path as they are, so they must begin with a blank. The file is
    // made in lower case and named in capitals, which also relies on the lookup in any letter
    // case.
    MakeMarker("fakecmd.com", "interpreter");
    setenv("COMSPEC", (Dos("FAKECMD.COM") + options).c_str(), 1);
  }

  void ExpectRedLine(const std::string& message) {
    // This compares everything captured since the last take, and the message is expected on row 1.
    // A test that has already run something must therefore reset the screen and empty the capture
    // first. The last code is the red that stays in force.
    EXPECT_EQ(TakeCaptured(), Red + message + Grey + "\r\n" + Red);
    EXPECT_EQ(ScreenRowText(1), message + std::string(80 - message.size(), ' '));
    EXPECT_EQ(ScreenAttrAt(1, 1), 0x04);
    EXPECT_EQ(Emulator.CurrentAttr, 0x04);
  }
};

TEST_F(RunProgramTest, ProgramOnPathRunsAndSucceedsWithExitCodeZero) {
  // The script logs with printf, as some shells' echo would interpret the backslashes. The quotes
  // around $* keep the shell from expanding "*.*", so the log shows the words as the runner passed
  // them, without the blank that led the tail.
  MakeFile("bin/dsz.com", "#!/bin/sh\nprintf '%s\\n' \"dsz $*\" >> " + Dir + "/ran.txt\n", 0755);
  EXPECT_FALSE(RunProgram("dsz", " port 2 sz files\\node1\\*.*"));
  EXPECT_EQ(Ran(), "dsz port 2 sz files\\node1\\*.*\n");
  // Red is in force, and nothing else was written.
  EXPECT_EQ(TakeCaptured(), Red);
  EXPECT_EQ(Emulator.CurrentAttr, 0x04);
  EXPECT_EQ(ScreenRowText(1), std::string(80, ' '));
}

// The caller hears of it from the dialogue that ran the program; the sysop has seen
// its output in the window as it came, in light grey, and reads its last words and how
// it ended below it in red.
TEST_F(RunProgramTest, AProgramThatFailsIsAFailureShownOnTheLocalScreen) {
  struct Case {
    std::string Script;
    std::vector<std::string> Live;
    std::vector<std::string> Report;
  } cases[] = {
      {"echo 'sz: Transfer incomplete' >&2\nexit 3",
       {"sz: Transfer incomplete"},
       {"sz: Transfer incomplete", "Program ended with exit code 3"}},
      // The window clears on the program's ESC [ 2 J; the report is plain ASCII.
      {"printf 'Bytes Sent: 1024\\rBytes Sent: 2048\\r\\033[2Jdsz: \\302\\265 caller gone\\n' >&2\n"
       "echo one >&2\necho two >&2\nkill -TERM $$",
       {"dsz: \xC2\xB5 caller gone", "one", "two"},
       {"?[2Jdsz: ?? caller gone", "one", "two", "Program ended by signal 15"}},
      {"kill -INT $$", {}, {"Program ended by Ctrl-Break"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Report.back());
    MakeFile("bin/dsz.com", "#!/bin/sh\n" + c.Script + "\n", 0755);
    // Rows are counted from 1 and the capture is compared whole, so neither may hold anything of
    // the case before.
    ResetLocalScreen();
    TakeCaptured();
    EXPECT_TRUE(RunProgram("dsz", ""));
    EXPECT_EQ(TakeCaptured(), Red) << "nothing of it for the caller";
    int y = 1;
    // The row number runs on from one list to the other, which checks that the report starts
    // directly below the output, with no blank row between.
    for (const std::vector<std::string>* rows : {&c.Live, &c.Report}) {
      for (const std::string& row : *rows) {
        EXPECT_EQ(ScreenRowText(y), row + std::string(80 - row.size(), ' '));
        EXPECT_EQ(ScreenAttrAt(1, y), rows == &c.Live ? 0x07 : 0x04);
        ++y;
      }
    }
    EXPECT_EQ(Emulator.CurrentAttr, 0x04);
  }
}

TEST_F(RunProgramTest, SpawnReportsTerminationTypeAndExitCode) {
  MakeProbe("bin/probe");
  struct Case {
    const char* Arguments;
    int Type;
    int Code;
  };
  // Type 0 is a normal exit, 1 an end by SIGINT, which counts as Ctrl-Break, and 2 an end by
  // another signal. The exit code after a signal is 128 plus its number: 128 + 15 = 143.
  const Case cases[] = {
      {"exit=7", 0, 7}, {"", 0, 0}, {"signal=2", 1, 130}, {"signal=15", 2, 143}};
  for (const Case& c : cases) {
    SpawnResult r = SpawnProgram("probe", c.Arguments);
    EXPECT_TRUE(r.Ran) << c.Arguments;
    EXPECT_EQ(r.FailureCode, 0) << c.Arguments;
    EXPECT_EQ(r.TerminationType, c.Type) << c.Arguments;
    EXPECT_EQ(r.ExitCode, c.Code) << c.Arguments;
  }
  // For SpawnProgram a program that ended badly has still run, with failure code 0. RunProgram
  // reports such an end as a failure.
  EXPECT_TRUE(RunProgram("probe", "signal=9"));
}

TEST_F(RunProgramTest, BatchFileRunsThroughTheInterpreterWithItsOptions) {
  UseFakeInterpreter(" /E:1024");
  MakeFile("bin/x.bat", "");
  EXPECT_FALSE(RunProgram("x", "A B"));
  // The order is fixed: the options from COMSPEC, then "/c", the full path of the batch file and
  // last its arguments.
  EXPECT_EQ(Ran(), "interpreter /E:1024 /c " + Dos("bin/x.BAT") + " A B\n");
}

TEST_F(RunProgramTest, EmptyProgramNameRunsTheInterpreter) {
  UseFakeInterpreter(" /E:1024");
  EXPECT_FALSE(RunProgram("", "/c dir"));
  // No "/c" is added for an empty program name. The one seen here comes from the caller's own
  // arguments.
  EXPECT_EQ(Ran(), "interpreter /E:1024 /c dir\n");
}

TEST_F(RunProgramTest, WithoutInterpreterBatchFilesFailButProgramsRun) {
  MakeFile("bin/x.bat", "");
  // A program is started directly and needs no interpreter, unlike the batch file beside it.
  MakeMarker("bin/y.exe", "y");
  EXPECT_TRUE(RunProgram("x", ""));
  ExpectRedLine("Batchfile/COMMAND: COMMAND.COM not found");
  ResetLocalScreen();
  EXPECT_FALSE(RunProgram("y", ""));
  EXPECT_EQ(Ran(), "y \n");
  ResetLocalScreen();
  // The successful run of y has sent the code for red. It has to be taken out of the capture, or
  // the comparison in ExpectRedLine would find it in front of the message.
  TakeCaptured();
  EXPECT_TRUE(RunProgram("", ""));
  ExpectRedLine("Batchfile/COMMAND: COMMAND.COM not found");
}

TEST_F(RunProgramTest, FailuresShowTheirMessageInRedOnBothScreens) {
  MakeFile("bin/data.com", "not executable");
  // The execute bits let this file get as far as being started, where its broken format fails it
  // with 0x30B; data.com lacks them and gives 0x305. The literal is split because the E of ELF
  // would otherwise be read as part of the hexadecimal escape.
  MakeFile("bin/junk.com", std::string("\x7f" "ELF garbage", 12), 0755);
  MakeProbe("bin/probe");
  struct Case {
    std::string Program;
    std::string Arguments;
    uint16_t Code;
    std::string Message;
  };
  // The high byte tells the stage that failed: 2 for the program file, 3 for starting it, 6 for
  // redirection. For the last two the low byte is a DOS error number, as in 0x305 for access
  // denied, except that 0x600 is the syntax error.
  const Case cases[] = {
      {"dsz", "", 0x200, "Program file not found"},
      {"D:\\DSZ.COM", "", 0x201, "Program file: Invalid drive"},
      {"nodir\\dsz", "", 0x202, "Program file: Invalid path"},
      {"ds*.com", "", 0x203, "Program file: Invalid name"},
      {"1:dsz", "", 0x204, "Program file: Invalid drive letter"},
      {std::string(300, 'p') + "\\dsz", "", 0x205, "Program file: Path too long"},
      {"data.com", "", 0x305, "DOS-error-code calling EXEC"},
      {"junk.com", "", 0x30B, "DOS-error-code calling EXEC"},
      {"probe", "a >", 0x600, "Redirection syntax error"},
      {"probe", "<missing.txt", 0x602, " DOS error on redirection"},
      {"probe", ">nodir\\out.txt", 0x603, " DOS error on redirection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message + " " + c.Program);
    // The code is read from SpawnProgram, since RunProgram returns only whether it failed. The
    // same call is then made again on a clean screen for its message.
    EXPECT_EQ(SpawnProgram(c.Program, c.Arguments).FailureCode, c.Code);
    ResetLocalScreen();
    TakeCaptured();
    EXPECT_TRUE(RunProgram(c.Program, c.Arguments));
    ExpectRedLine(c.Message);
  }
}

TEST_F(RunProgramTest, EveryFailureCodeHasItsMessage) {
  struct Case {
    uint16_t Code;
    const char* Message;
  };
  // FailureMessage is asked directly, so codes that no test here brings about are covered too.
  // 0x605 and 0x6FF share one text, while 0x600 has its own.
  const Case cases[] = {
      {0x101, "Error preparing for swap: no space for swapping"},
      {0x102, "Error preparing for swap: program too low in memory"},
      {0x206, "Program file: Drive not ready"},
      {0x207, "Batchfile/COMMAND: COMMAND.COM not found"},
      {0x302, "DOS-error-code calling EXEC"},
      {0x501, "MCBs don't match expected setup"},
      {0x502, "Error while swapping out"},
      {0x600, "Redirection syntax error"},
      {0x605, " DOS error on redirection"},
      {0x6FF, " DOS error on redirection"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureMessage(c.Code), c.Message) << c.Code;
}

TEST_F(RunProgramTest, WithoutColourNothingButTheMessageGoesOut) {
  // SetUp has turned colour on. Without it all three colour codes seen in ExpectRedLine are gone,
  // the closing red among them.
  CallerInfo.AnsiEnabled = false;
  EXPECT_TRUE(RunProgram("dsz", ""));
  EXPECT_EQ(TakeCaptured(), "Program file not found\r\n");
}

}  // namespace
