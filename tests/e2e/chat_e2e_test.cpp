// Chat and the drop to DOS on a remote call: the caller's line and the sysop's console
// on ptys, both screens rendered, the sysop's keys typed at the console.
#include <string>
#include <vector>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

constexpr std::string_view Esc = "\x1b";
constexpr std::string_view ShellPrompt = "qbshell$ ";

// Rows 1..23 of a screen with their colours, and the cursor.
struct ScreenCopy {
  std::vector<std::string> Rows;
  std::vector<std::vector<int>> Colours;  // fg + 16 * bg per cell
  int Col = 0, Row = 0;
};

ScreenCopy CopyOf(const Terminal& screen) {
  ScreenCopy copy;
  for (int row = 1; row <= 23; ++row) {
    copy.Rows.push_back(screen.RowText(row));
    std::vector<int> colours;
    for (int col = 1; col <= 80; ++col)
      colours.push_back(screen.Fg(col, row) + 16 * screen.Bg(col, row));
    copy.Colours.push_back(colours);
  }
  copy.Col = screen.CursorCol();
  copy.Row = screen.CursorRow();
  return copy;
}

testing::AssertionResult SameScreen(const ScreenCopy& before, const Terminal& now) {
  ScreenCopy after = CopyOf(now);
  for (size_t r = 0; r < before.Rows.size(); ++r) {
    if (after.Rows[r] != before.Rows[r])
      return testing::AssertionFailure() << "row " << r + 1 << " is \"" << after.Rows[r]
                                         << "\", was \"" << before.Rows[r] << "\"";
    for (size_t c = 0; c < 80; ++c)
      if (after.Colours[r][c] != before.Colours[r][c])
        return testing::AssertionFailure() << "colour at column " << c + 1 << ", row " << r + 1
                                           << " is " << after.Colours[r][c] << ", was "
                                           << before.Colours[r][c];
  }
  if (after.Col != before.Col || after.Row != before.Row)
    return testing::AssertionFailure() << "cursor at " << after.Col << "," << after.Row
                                       << ", was " << before.Col << "," << before.Row;
  return testing::AssertionSuccess();
}

struct ChatCall : DoorTest {
  testing::AssertionResult StartRemote(bool colour = true) {
    DoorOptions options;
    options.Env = {"PS1=" + std::string(ShellPrompt)};
    std::string doorSys = RemoteDoorSys("Grace Hopper", 10, 60, 38400, colour);
    if (auto started = StartOnStdio(doorSys, options); !started) return started;
    if (auto logo = door.WaitForText(PauseText); !logo) return logo;
    door.TypeCaller(" ");
    if (auto menu = door.WaitForText(MenuPrompt); !menu) return menu;
    return door.WaitForCallerText(MenuPrompt);
  }

  // Both screens show text on the row.
  testing::AssertionResult BothShow(int row, const std::string& text) {
    bool same = door.WaitUntil([&] {
      return door.Console.RowText(row) == Padded(text) && door.Caller.RowText(row) == Padded(text);
    });
    if (same) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "row " << row << ": console \""
                                       << door.Console.RowText(row) << "\", caller \""
                                       << door.Caller.RowText(row) << "\"";
  }

  // The door's screen as the sysop sees it.
  ScreenCopy DoorScreen() {
    door.Settle();
    return CopyOf(door.Console);
  }

  testing::AssertionResult BothScreensBack(const ScreenCopy& before) {
    door.WaitUntil([&] { return SameScreen(before, door.Caller) && SameScreen(before, door.Console); });
    if (auto caller = SameScreen(before, door.Caller); !caller) return caller << " (caller)";
    if (auto console = SameScreen(before, door.Console); !console) return console << " (sysop)";
    return testing::AssertionSuccess();
  }

  testing::AssertionResult OpenChat() {
    door.Type(Key::F10);
    if (auto title = door.WaitForCallerText("[ Chat Mode ]"); !title) return title;
    return door.WaitForText("[ Chat Mode ]");
  }
};

TEST_F(ChatCall, SplitScreenChatAndTheCallersScreenPutBack) {
  ASSERT_TRUE(StartRemote());
  ScreenCopy before = DoorScreen();
  ASSERT_TRUE(OpenChat());
  EXPECT_EQ(door.Caller.RowText(11, 1, 32), Repeat("═", 32));
  EXPECT_EQ(door.Caller.Fg(35, 11), LightGreen);

  // Column 80 reached in the middle of "abcdef": the word goes on in row 2.
  door.Type(std::string(74, 'x') + " abcdef");
  ASSERT_TRUE(BothShow(1, std::string(74, 'x')));
  ASSERT_TRUE(BothShow(2, "abcdef"));
  EXPECT_EQ(door.Caller.Fg(1, 2), White);

  // No blank at all: the line breaks at column 80 as it stands.
  door.Type("\r" + std::string(79, 'y') + "z");
  ASSERT_TRUE(BothShow(3, std::string(79, 'y')));
  ASSERT_TRUE(BothShow(4, "z"));

  door.TypeCaller("hello from the caller");
  ASSERT_TRUE(BothShow(12, "hello from the caller"));
  EXPECT_EQ(door.Caller.Fg(1, 12), LightCyan);
  EXPECT_EQ(door.Console.Fg(1, 12), LightCyan);

  // F10 in the chat changes nothing: the sysop writes on where the pane's cursor was.
  door.Type(Key::F10);
  door.Type("q");
  ASSERT_TRUE(BothShow(4, "zq"));
  EXPECT_EQ(door.Caller.CursorCol(), 3);
  EXPECT_EQ(door.Caller.CursorRow(), 4);

  // Rows 5..10, then Enter on the tenth: rows 7..10 move up to rows 1..4.
  std::string lines;
  for (int i = 5; i <= 10; ++i) lines += "\rline " + std::to_string(i);
  door.Type(lines + "\rafter");
  ASSERT_TRUE(BothShow(5, "after"));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(BothShow(1 + i, "line " + std::to_string(7 + i)));
  EXPECT_TRUE(BothShow(6, ""));
  EXPECT_TRUE(BothShow(12, "hello from the caller")) << "the caller's pane stays";

  // The caller's ESC is written like any character (its glyph on the local screen).
  door.TypeCaller(std::string(Esc) + "!");
  ASSERT_TRUE(door.WaitUntil(
      [&] { return door.Console.RowText(12) == Padded("hello from the caller←!"); }));
  EXPECT_TRUE(door.Console.Contains("[ Chat Mode ]")) << "the caller's ESC does not end it";

  door.Type(Esc);
  EXPECT_TRUE(BothScreensBack(before));
  EXPECT_FALSE(door.Console.Contains("[ Chat Mode ]"));
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  door.TypeCaller("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

TEST_F(ChatCall, F9DuringTheChatEndsTheDoor) {
  ASSERT_TRUE(StartRemote());
  ASSERT_TRUE(OpenChat());
  door.Type(Key::F9);
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

// A drop file without colour and a terminal that ignores the cursor-position request.
TEST_F(ChatCall, LineChatForATerminalThatDoesNotAnswer) {
  ASSERT_TRUE(StartRemote(false));
  vterm_output_set_callback(door.Caller.Vt, [](const char*, size_t, void*) {}, nullptr);
  door.Type(Key::F10);
  ASSERT_TRUE(door.WaitForCallerText("Chat mode entered.........."));
  ASSERT_TRUE(door.WaitForText("Chat mode entered.........."));
  int row = door.Console.FindRow("Chat mode entered..........") + 2;

  door.Type(std::string(70, 'a') + " bcdefghijk");
  ASSERT_TRUE(door.WaitUntil([&] { return door.Console.FindRow("bcdefghijk") == row + 1; }));
  EXPECT_EQ(door.Console.RowText(row), Padded(std::string(70, 'a')));
  ASSERT_TRUE(door.WaitForCallerText("bcdefghijk"));
  EXPECT_EQ(door.Caller.RowText(door.Caller.FindRow("bcdefghijk")), Padded("bcdefghijk"));

  door.Type("\r");
  door.TypeCaller("hi sysop");
  ASSERT_TRUE(door.WaitForText("hi sysop"));
  EXPECT_EQ(door.Console.FindRow("hi sysop"), row + 3);

  door.Type(Esc);
  ASSERT_TRUE(door.WaitForCallerText("Chat mode ended.........."));
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
  ASSERT_TRUE(door.WaitUntil([&] {
    return !door.Console.Contains("Chat mode ended") && door.Console.Contains(MenuPrompt);
  }));
  door.TypeCaller("q");
  ASSERT_TRUE(door.WaitForExit());
}

TEST_F(ChatCall, DosShellOnTheSysopsConsole) {
  ASSERT_TRUE(StartRemote());
  ScreenCopy before = DoorScreen();

  // The shell's first line end may scroll the line off the console at once.
  door.Console.Watch("Type EXIT to return to the door.....");
  door.Type(Key::AltD);
  ASSERT_TRUE(door.WaitForCallerText("Your sysop has dropped to DOS....."));
  ASSERT_TRUE(door.WaitForSeen("Type EXIT to return to the door....."));
  ASSERT_TRUE(door.WaitForText(ShellPrompt));
  door.Type("exit\r");
  EXPECT_TRUE(BothScreensBack(before));
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_FALSE(door.Console.Contains("Type EXIT"));

  // What the caller types while the shell runs waits for the door.
  door.Type(Key::AltD);
  ASSERT_TRUE(door.WaitForText(ShellPrompt));
  door.TypeCaller("d");
  door.Pump(Millis{500});
  EXPECT_FALSE(door.Caller.Contains("Total Download Bytes"));
  door.Type("exit\r");
  ASSERT_TRUE(door.WaitForCallerText(" Total Download Bytes : [0]"));
  EXPECT_TRUE(door.WaitForText(" Total Download Bytes : [0]"));
}

}  // namespace
}  // namespace e2e
