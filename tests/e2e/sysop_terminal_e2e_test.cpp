// The sysop's terminal as it comes: resized while the door runs, smaller than the
// screen, of a type terminfo knows (in the colours it has), of one it does not know or
// none at all; and a local logon that has no screen to show on.
#include <algorithm>
#include <ostream>
#include <string>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

constexpr std::string_view HelpText = "H - View this help file.";

bool ShowsTheMenu(const Terminal& screen) {
  return screen.Contains(MenuPrompt) && screen.RowText(24, 1, 14) == " Ada Lovelace " &&
         screen.RowText(25).find("Security Level: 0") == 1;
}

// The console on a pty of its own (false) or as the door's controlling terminal (true),
// where a resize comes as a signal.
struct ResizedTerminal : DoorTest, testing::WithParamInterface<bool> {
  testing::AssertionResult AtTheMenu() {
    DoorOptions options;
    options.ConsoleIsTerminal = GetParam();
    if (auto menu = ToMainMenu("Ada Lovelace", options); !menu) return menu;
    door.Settle();
    return testing::AssertionSuccess();
  }
};

TEST_P(ResizedTerminal, IsDrawnAgainAtOnce) {
  ASSERT_TRUE(AtTheMenu());
  for (auto [lines, columns] : {std::pair{30, 100}, std::pair{25, 80}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(lines));
    door.Console.Feed("\x1b[H\x1b[2J");  // what the terminal showed is gone
    door.Console.Resize(lines, columns);
    ASSERT_TRUE(door.WaitUntil([&] { return ShowsTheMenu(door.Console); })) << door.Dump();
    for (int row = 26; row <= lines; ++row)
      EXPECT_EQ(door.Console.RowText(row), std::string(columns, ' '));
    EXPECT_EQ(door.Console.RowText(1, 81, columns - 80), std::string(columns - 80, ' '));
  }
}

TEST_P(ResizedTerminal, TooSmallSaysWhatItNeedsWhileTheDoorGoesOn) {
  ASSERT_TRUE(AtTheMenu());
  door.Console.Resize(20, 70);
  ASSERT_TRUE(door.WaitForRow(1, "Screen needs 80x25, terminal is 70x20"));
  for (int row = 2; row <= 20; ++row) EXPECT_EQ(door.Console.RowText(row), std::string(70, ' '));
  door.Type("h");  // the caller's help, drawn where nobody sees it yet
  door.Settle();
  EXPECT_EQ(door.Console.FindRow(HelpText), 0);
  door.Console.Resize(25, 80);
  ASSERT_TRUE(door.WaitForText(HelpText));
  EXPECT_EQ(door.Console.RowText(24, 1, 14), " Ada Lovelace ");
  EXPECT_FALSE(door.Console.Contains("Screen needs"));
}

INSTANTIATE_TEST_SUITE_P(, ResizedTerminal, testing::Bool(), [](const auto& info) {
  return info.param ? "ControllingTerminal" : "OfItsOwn";
});

struct UnknownCase {
  const char* Name;
  std::vector<std::string> Env;
  bool Cp437;  // the terminal takes code page 437 bytes, as in a locale that is not UTF-8
};

void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.Name; }

// Terminfo knows nothing of the terminal: the door's own ANSI sequences draw the screen.
struct UnknownTerminal : DoorTest, testing::WithParamInterface<UnknownCase> {};

TEST_P(UnknownTerminal, ShowsTheScreenThroughPlainAnsi) {
  door.Console.Cp437 = GetParam().Cp437;
  door.Console.Watch("Download File(s)");
  DoorOptions options;
  options.Env = GetParam().Env;
  ASSERT_TRUE(ToMainMenu("Ada Lovelace", options));
  ASSERT_TRUE(door.WaitUntil([&] { return ShowsTheMenu(door.Console); })) << door.Dump();
  EXPECT_EQ(door.Console.RowText(door.Console.FindRow(MenuPrompt)), PromptLine);
  EXPECT_EQ(door.Console.CharAt(1, 1), U'▓');
  EXPECT_EQ(door.Console.Fg(2, 24), Black);
  EXPECT_EQ(door.Console.Bg(2, 24), LightGray);
  ASSERT_TRUE(door.WaitForSeen("Download File(s)"));
  EXPECT_EQ(door.Console.Seen("Download File(s)")->Fg, Cyan);
  EXPECT_EQ(door.Stderr, "");
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , UnknownTerminal,
    testing::Values(UnknownCase{"UnknownType", {"TERM=unknown-xyz", "LC_ALL=C.UTF-8"}, false},
                    UnknownCase{"NoType", {"TERM", "LC_ALL=C.UTF-8"}, false},
                    UnknownCase{"NoTypeNotUtf8", {"TERM"}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// How a terminal that terminfo knows shows the PC's colours: as sixteen colours of its
// own, as eight with bold for the bright half (and dim grey for dark grey on black), or
// as bold and reverse without colour.
enum class Colours { Sixteen, EightAndBold, None };

struct KnownCase {
  const char* Term;
  Colours Shown;
};

void PrintTo(const KnownCase& c, std::ostream* os) { *os << c.Term; }

struct KnownTerminal : DoorTest, testing::WithParamInterface<KnownCase> {};

bool Reversed(const Terminal& screen, int col, int row) {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen.Screen, VTermPos{row - 1, col - 1}, &cell);
  return cell.attrs.reverse != 0;
}

TEST_P(KnownTerminal, ShowsTheScreenInItsColoursAndLeavesItAtTheEnd) {
  const Terminal& screen = door.Console;
  DoorOptions options;
  options.Env = {std::string("TERM=") + GetParam().Term};
  ASSERT_TRUE(ToMainMenu("Ada Lovelace", options));
  ASSERT_TRUE(door.WaitUntil([&] { return ShowsTheMenu(screen); })) << door.Dump();
  door.Settle();
  EXPECT_EQ(screen.RowText(screen.FindRow(MenuPrompt)), PromptLine);
  EXPECT_EQ(screen.CharAt(1, 1), U'▓');
  int dLine = screen.FindRow("[ Download File(s)    ]");
  ASSERT_GT(dLine, 0);
  switch (GetParam().Shown) {
    case Colours::Sixteen:
      EXPECT_EQ(screen.Fg(7, dLine), DarkGray);
      EXPECT_EQ(screen.Fg(26, dLine), White);
      EXPECT_EQ(screen.Fg(34, dLine), Cyan);
      break;
    case Colours::EightAndBold:
      EXPECT_EQ(screen.Fg(7, dLine), LightGray);  // dark grey on black: dim grey
      EXPECT_EQ(screen.Fg(26, dLine), White);     // light grey in bold
      EXPECT_EQ(screen.Fg(34, dLine), Cyan);
      break;
    case Colours::None:
      EXPECT_FALSE(Reversed(screen, 34, dLine));
      EXPECT_TRUE(Reversed(screen, 2, 24));  // black on light grey: the status line
      break;
  }
  if (GetParam().Shown != Colours::None) {
    EXPECT_EQ(screen.Fg(2, 24), Black);
    EXPECT_EQ(screen.Bg(2, 24), LightGray);
  }
  EXPECT_EQ(door.Stderr, "");
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  door.Settle();
  EXPECT_GT(screen.FindRow("[ Download File(s)    ]"), 0) << "the last screen stays";
  EXPECT_TRUE(screen.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(, KnownTerminal,
                         testing::Values(KnownCase{"xterm-256color", Colours::Sixteen},
                                         KnownCase{"xterm", Colours::EightAndBold},
                                         KnownCase{"screen", Colours::EightAndBold},
                                         KnownCase{"linux", Colours::EightAndBold},
                                         KnownCase{"vt100", Colours::None}),
                         [](const auto& info) {
                           std::string name = info.param.Term;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

struct NoScreenCase {
  const char* Name;
  std::vector<std::string> Env;
  const char* Why;  // what the console said first, or nothing
};

void PrintTo(const NoScreenCase& c, std::ostream* os) { *os << c.Name; }

// A local call is the sysop's alone, by /L or by a drop file naming COM0:: with no
// screen to show it on it ends at once.
struct NoScreen : DoorTest, testing::WithParamInterface<NoScreenCase> {};

TEST_P(NoScreen, EndsALocalCallWithExitCodeOne) {
  for (bool fromDropFile : {false, true}) {
    SCOPED_TRACE(fromDropFile ? "drop file" : "/L");
    Door call;
    DoorOptions options;
    options.Env = GetParam().Env;
    if (fromDropFile) {
      WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
      WriteTestFile(At("DOOR.SYS"), DoorSys("Grace Hopper", 100, 60));
      options.Args = {"door.cfg"};
    } else {
      WriteTestFile(At("door.cfg"), DoorConfig("GAP"));
    }
    ASSERT_TRUE(call.Start(dir.Path, options));
    ASSERT_TRUE(call.WaitForExit());
    EXPECT_EQ(call.ExitCode(), 1);
    std::string why = GetParam().Why;
    EXPECT_EQ(call.Stderr,
              (why.empty() ? "" : "quarrybox: no local screen: " + why + "\n") +
                  "quarrybox: ERROR: A local logon needs a local screen, and there is none!\n");
    EXPECT_FALSE(Exists(At("activity.log")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    , NoScreen,
    testing::Values(
        NoScreenCase{"ConsoleNone", {"QUARRYBOX_CONSOLE=none"}, ""},
        // Started with no terminal at all, the default is none.
        NoScreenCase{"NoTerminal", {"QUARRYBOX_CONSOLE"}, ""},
        NoScreenCase{"DumbTerminal", {"TERM=dumb"}, "terminal type dumb cannot place the cursor"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
