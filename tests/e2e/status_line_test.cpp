// The sysop's status lines at rows 24 and 25 and the sysop's keys, and the ways out
// from outside (F9, signals).
#include <signal.h>

#include <ostream>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

// Drives the door through its console and compares rows 24 and 25 over their full 80 columns, so a
// stray character fails as surely as a wrong word. StatusRow and Blanks build the expected rows.
// The tests type a key, wait for one text it changes, let the screen settle and then compare
// exactly. The later tests end the door by F9 or by a signal and check the exit code and the
// blanked rows, with SIGPIPE as the signal it must survive.
std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The 80 columns of a status row: texts at their columns, blanks between.
std::string StatusRow(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string row(80, ' ');
  // Columns count from 1, hence the minus one. The text "Time Left : 60" at column 66 is 14
  // characters long, so it fills columns 66 to 79 and leaves column 80 blank. A text that ran past
  // column 80 would make the row longer than 80 and match nothing.
  for (const auto& [col, text] : texts)
    row.replace(static_cast<size_t>(col - 1), text.size(), text);
  return row;
}

// Blank cells are checked too, so a gap left in another background colour is caught.
void ExpectStatusColours(const Terminal& screen) {
  for (int row : {24, 25})
    for (int col = 1; col <= 80; ++col) {
      EXPECT_EQ(screen.Bg(col, row), LightGray) << "column " << col << " row " << row;
      EXPECT_EQ(screen.Fg(col, row), Black) << "column " << col << " row " << row;
    }
}

const std::string CallRow25Local =
    StatusRow({{2, "Security Level: 0"}, {33, "[HOME] For Help"}, {52, "(LOCAL)"}});

using StatusLine = DoorTest;

TEST_F(StatusLine, ShowsTheCallAndTheSysopKeysChangeTheTimeAndTheLayout) {
  ASSERT_TRUE(ToMainMenu("Ada Lovelace"));
  door.Settle();
  // A reference, not a copy: each later check reads the screen as it is by then.
  const Terminal& screen = door.Console;
  EXPECT_EQ(screen.RowText(24),
            StatusRow({{2, "Ada Lovelace"}, {33, "QuarryBOX v1.1"}, {66, "Time On  :   0"}}));
  EXPECT_EQ(screen.RowText(25), StatusRow({{2, "Security Level: 0"},
                                           {33, "[HOME] For Help"},
                                           {52, "(LOCAL)"},
                                           {66, "Time Left : 60"}}));
  ExpectStatusColours(screen);

  door.Type(Key::F6);
  ASSERT_TRUE(door.WaitForRow(25, "Time Left : 55"));
  // Two presses from 55 give 65, which also shows that the time may rise above the 60 minutes the
  // call began with.
  door.Type(Key::F7);
  door.Type(Key::F7);
  ASSERT_TRUE(door.WaitForRow(25, "Time Left : 65"));

  door.Type(Key::Home);
  ASSERT_TRUE(door.WaitForRow(24, "[F6] Take 5 Minutes"));
  // The wait saw row 24 only; row 25 may still be on its way.
  door.Settle();
  EXPECT_EQ(screen.RowText(24), StatusRow({{2, "[F6] Take 5 Minutes"},
                                           {30, "[ALT]+[D] Drop To DOS"},
                                           {65, "[F9] Quit Door"}}));
  EXPECT_EQ(screen.RowText(25), StatusRow({{2, "[F7] Give 5 Minutes"}, {30, "[F10] Chat Mode"}}));
  ExpectStatusColours(screen);

  door.Type(Key::HomeVt);  // the other form of Home that terminals send
  ASSERT_TRUE(door.WaitForRow(24, "Ada Lovelace"));
  door.Settle();
  EXPECT_EQ(screen.RowText(24),
            StatusRow({{2, "Ada Lovelace"}, {33, "QuarryBOX v1.1"}, {66, "Time On  :   0"}}))
      << "drawn on freshly blanked rows";
  // The 65 minutes from before the help layout must come back, not the 60 of the first drawing.
  EXPECT_EQ(screen.RowText(25), StatusRow({{2, "Security Level: 0"},
                                           {33, "[HOME] For Help"},
                                           {52, "(LOCAL)"},
                                           {66, "Time Left : 65"}}));
  // The keys never reach the menu: no echo, the prompt still waits.
  EXPECT_EQ(screen.RowText(15), PromptLine);
}

TEST_F(StatusLine, ShowsTheDropFileCaller) {
  ASSERT_TRUE(StartFromDoorSys("John Smith", 100, 45));
  ASSERT_TRUE(PassLogo());
  door.Settle();
  EXPECT_EQ(door.Console.RowText(24),
            StatusRow({{2, "John Smith"}, {33, "QuarryBOX v1.1"}, {66, "Time On  :   0"}}));
  EXPECT_EQ(door.Console.RowText(25), StatusRow({{2, "Security Level: 100"},
                                                 {33, "[HOME] For Help"},
                                                 {52, "(LOCAL)"},
                                                 {66, "Time Left : 45"}}));
}

TEST_F(StatusLine, F9EndsTheDoorAtOnceWithExitCodeZero) {
  ASSERT_TRUE(ToMainMenu("Ada Lovelace"));
  door.Type(Key::F9);
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_FALSE(door.Console.Contains("Compiled")) << "no closing screen";
  EXPECT_EQ(door.Console.RowText(24), Blanks(80));
  EXPECT_EQ(door.Console.RowText(25), Blanks(80));
  std::string log = ReadTestFile(At("activity.log"));
  EXPECT_EQ(log.find(Separator + "\r\n\r\n"), std::string::npos)
      << "the closing lines belong to leaving through the menu:\n"
      << log;
  // Finding the entry line proves that the log was written and read, so the missing closing lines
  // above mean something.
  EXPECT_NE(log.find("Ada Lovelace entered QuarryBOX on node # 1\r\n"), std::string::npos);
}

struct SignalCase {
  const char* Name;
  int Signal;
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.Name; }

struct OutsideSignal : DoorTest, testing::WithParamInterface<SignalCase> {};

TEST_P(OutsideSignal, EndsTheDoorThroughItsExitHandlerWithExitCodeZero) {
  ASSERT_TRUE(ToMainMenu("Ada Lovelace"));
  door.Kill(GetParam().Signal);
  ASSERT_TRUE(door.WaitForExit());
  // A process killed by the signal itself would have no exit code of its own, so both values are
  // checked.
  EXPECT_EQ(door.TermSignal(), 0);
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_EQ(door.Console.RowText(24), Blanks(80)) << "the exit handler cleared the status lines";
  EXPECT_EQ(door.Console.RowText(25), Blanks(80));
}

// The lambda's result becomes part of the test's name, where googletest takes only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(, OutsideSignal,
                         testing::Values(SignalCase{"Hangup", SIGHUP},
                                         SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"Interrupt", SIGINT}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StatusLine, ABrokenPipeSignalDoesNotEndTheDoor) {
  ASSERT_TRUE(ToMainMenu("Ada Lovelace"));
  door.Kill(SIGPIPE);
  // SIGPIPE ends a process by default; the half second gives that time to show before Running is
  // asked.
  door.Pump(Millis{500});
  ASSERT_TRUE(door.Running());
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_TRUE(door.Console.Contains("Compiled : 07/05/94"));
}

}  // namespace
}  // namespace e2e
