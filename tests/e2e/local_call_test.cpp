// A whole local call: the name prompt, the logo, the main menu and its commands, the
// closing, and what the call leaves in the door directory.
#include <filesystem>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

// Plays whole calls against the door and compares the console's text, colours and cursor, and the
// files left behind, with what is expected. The tests reach a screen through the fixture's start
// helpers, type a key, wait for a change that proves the new screen has come, and then read single
// cells. MenuLines, MenuRowText and the two Expect helpers hold the picture that several tests
// share. Texts that are soon overwritten, such as the echo of a command, are registered with Watch
// before the key that brings them up.
struct MenuLine {
  char Key;
  const char* Label;
};
// The order is the order on the screen, with S last so that a menu without it keeps the first six
// rows. The labels are padded to 20 characters, which puts the closing bracket in column 54 on
// every line.
const MenuLine MenuLines[] = {{'D', "Download File(s)    "}, {'L', "View List of Files  "},
                              {'H', "Help Me!!           "}, {'T', "Toggle Color        "},
                              {'X', "Download Filelist   "}, {'Q', "Quit to BBS         "},
                              {'S', "Sysop Menu          "}};
// The title bar fills all 80 columns, so the local screen's cursor wraps to the next
// row before the bar's line end moves it one row further: the three empty lines after
// the bar show as four.
constexpr int FirstMenuRow = 6;
// Holds for the menu with the S line; without it the prompt stands one row higher, at PromptRow -
// 1.
constexpr int PromptRow = 15;  // seven command lines, then two empty lines

std::string MenuRowText(int index) {
  // The indent shrinks by one as the run grows by one, so together they fill 23 columns on every
  // line: the bracket is at 24, the key at 26, the label at 34. The index must stay within 0 to 6,
  // as a negative indent would become a huge length.
  return Padded(std::string(6 - index, ' ') + Repeat("─", 17 + index) + "[ " +
                MenuLines[index].Key + " ]───[ " + MenuLines[index].Label + "]");
}

// The title bar of the main menu and the help screens: "QuarryBOX v1.1", two blanks
// and the 30 characters of the notice, centred in 80 columns between the shades.
void ExpectTitleBar(const Terminal& screen) {
  std::string row = screen.RowText(1);
  // rfind from position 0 can match just at the start of the row. Three shades, 14 blanks, the 14
  // characters of the name and two blanks make 33 columns, so the notice takes 34 to 63 and the
  // right margin starts at 64.
  EXPECT_EQ(row.rfind("▓▒░" + std::string(14, ' ') + "QuarryBOX v1.1  ", 0), 0u) << row;
  EXPECT_EQ(screen.RowText(1, 64, 17), std::string(14, ' ') + "░▒▓");
  EXPECT_NE(screen.CharAt(34, 1), U' ') << "the notice fills 30 columns";
  EXPECT_NE(screen.CharAt(63, 1), U' ');
  // FirstCellNotIn gives 0 when no cell from column 1 to 80 differs from the two colours.
  EXPECT_EQ(FirstCellNotIn(screen, 1, 1, 80, White, Blue), 0) << "white on blue";
}

void ExpectMenuColours(const Terminal& screen, int firstRow, int lines, int fg, int keyFg,
                       int labelFg) {
  for (int i = 0; i < lines; ++i) {
    int row = firstRow + i;
    // Line i is indented by 6 - i blanks, so its run begins at column 7 - i. The other columns are
    // the same for all lines.
    EXPECT_EQ(screen.Fg(7 - i, row), fg) << "the run of line " << i;
    EXPECT_EQ(screen.Fg(24, row), fg) << "bracket of line " << i;
    EXPECT_EQ(screen.Fg(26, row), keyFg) << "key of line " << i;
    EXPECT_EQ(screen.Fg(28, row), fg);
    EXPECT_EQ(screen.Fg(34, row), labelFg) << "label of line " << i;
    EXPECT_EQ(screen.Fg(54, row), fg);
    EXPECT_EQ(screen.Bg(26, row), Black);
  }
}

using LocalCall = DoorTest;

TEST_F(LocalCall, FirstStartInAnEmptyDirectoryCreatesDirectoriesDataFilesAndTheLog) {
  DoorOptions options;
  // A fixed start time lets the log be compared as a whole: 15:07 is written as "3:07 pm", on a
  // leap day.
  options.Env = FastClock(1, "2024-02-29 15:07:00");
  door.Console.Watch("■ Local Logon");
  ASSERT_TRUE(ToMainMenu("Ada Lovelace", options));
  EXPECT_TRUE(door.Console.Seen("■ Local Logon"));
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);

  for (const char* directory : {"data", "files", "devi2zir"})
    EXPECT_TRUE(std::filesystem::is_directory(At(directory))) << directory;
  EXPECT_FALSE(Exists(At("data/busy.$$$")));

  std::string catalogue = ReadTestFile(At("data/Stats.Dat"));
  // The record has no padding, and a string takes one byte more than its longest text: 4 for the
  // number, 13 for the name, ten lines of 46, then 1, 1, 2, 1, 1, 1 and 11 make 495. Any change of
  // a field moves all offsets after it.
  ASSERT_EQ(catalogue.size(), 495u) << "one free slot";
  EXPECT_EQ(I32(catalogue, 0), 0);
  EXPECT_EQ(Str(catalogue, 4, 12), "");
  for (int line = 0; line < 10; ++line) EXPECT_EQ(Str(catalogue, 17 + 46 * line, 45), "");
  EXPECT_EQ(U8(catalogue, 477), 1);
  EXPECT_EQ(U8(catalogue, 478), 0);
  EXPECT_EQ(I16(catalogue, 479), 0);
  EXPECT_EQ(U8(catalogue, 481), 1) << "Deleted: the slot is free";
  EXPECT_EQ(U8(catalogue, 482), 0) << "Marked";
  EXPECT_EQ(U8(catalogue, 483), 0);
  EXPECT_EQ(Str(catalogue, 484, 10), "");

  std::string settings = ReadTestFile(At("data/Stats2.Dat"));
  // Five bytes of flags and level, then seven strings of 256 bytes each: 5 + 7 * 256 = 1797.
  ASSERT_EQ(settings.size(), 1797u);
  EXPECT_EQ(U8(settings, 0), 1) << "LogoffToggle";
  EXPECT_EQ(U8(settings, 1), 1);
  EXPECT_EQ(I16(settings, 2), 32767) << "new settings keep the sysop menu from every caller";
  EXPECT_EQ(U8(settings, 4), 1);
  EXPECT_EQ(Str(settings, 5, 255), "dsz");
  EXPECT_EQ(Str(settings, 261, 255), "");
  EXPECT_EQ(Str(settings, 517, 255), "sz");
  EXPECT_EQ(Str(settings, 773, 255), "sb");
  EXPECT_EQ(Str(settings, 1029, 255), "sb -g");
  EXPECT_EQ(Str(settings, 1285, 255), "sx");
  EXPECT_EQ(Str(settings, 1541, 255), "");

  std::string marks = ReadTestFile(At("data/Stats3.Dat"));
  // 4 bytes of number, 14 for the string of up to 13 characters and four single bytes.
  ASSERT_EQ(marks.size(), 22u);
  EXPECT_EQ(I32(marks, 0), 0);
  EXPECT_EQ(Str(marks, 4, 13), "");
  EXPECT_EQ(U8(marks, 18), 1) << "Deleted";
  EXPECT_EQ(U8(marks, 19), 1);
  EXPECT_EQ(U8(marks, 20), 0);
  EXPECT_EQ(U8(marks, 21), 0);

  EXPECT_EQ(ReadTestFile(At("activity.log")),
            Separator + "\r\n" +
                "3:07 pm  Thu Feb 29, 2024 :  Ada Lovelace entered QuarryBOX on node # 1\r\n" +
                Separator + "\r\n" + Separator + "\r\n\r\n");
}

TEST_F(LocalCall, AnEmptyNameIsAskedForAgain) {
  WriteTestFile(At("door.cfg"), DoorConfig("GAP"));
  ASSERT_TRUE(door.Start(dir.Path, {}));
  ASSERT_TRUE(door.WaitForText(NamePrompt));
  // The first prompt stays on the screen, so looking for the text anywhere would succeed at once.
  // The row below it shows whether the question was really asked again.
  int first = door.Console.FindRow(NamePrompt);
  door.Type(Key::Enter);
  ASSERT_TRUE(door.WaitUntil([&] {
    std::string next = door.Console.RowText(first + 1);
    return next.find(NamePrompt) != std::string::npos;
  })) << door.Dump();
  door.Type("Grace Hopper\r");
  ASSERT_TRUE(PassLogo());
  EXPECT_EQ(door.Console.RowText(24, 2, 13), "Grace Hopper ");
}

// Where the texts stand in the picture: 1-based column of text in row, or 0.
int ColumnOf(const Terminal& screen, int row, std::string_view text) {
  std::string line = screen.RowText(row);
  size_t at = line.find(text);
  if (at == std::string::npos) return 0;
  int col = 1;
  // Counts the bytes that begin a character and skips UTF-8 continuation bytes (10xxxxxx). A text
  // behind "▓▒░" starts at byte offset 9 but in column 4.
  for (size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
  return col;
}

TEST_F(LocalCall, TheLogoInColourKeepsItsTextsInPlace) {
  ASSERT_TRUE(StartLocal());
  ASSERT_TRUE(door.WaitForText(PauseText));
  door.Settle();
  const Terminal& screen = door.Console;
  EXPECT_GT(ColumnOf(screen, 3, "OakenSOFT presents......"), 0);
  EXPECT_EQ(ColumnOf(screen, 19, "THE ULTIMATE Download Door....."), 4);
  EXPECT_EQ(ColumnOf(screen, 20, "v1.1"), 16);
  EXPECT_EQ(screen.Fg(16, 20), White);
  EXPECT_EQ(ColumnOf(screen, 21, "QuarryBox"), 14);
  EXPECT_EQ(ColumnOf(screen, 22, PauseText), 12);
  // The cursor has gone back to the first character of the pause text, which was found in column
  // 12 above.
  EXPECT_EQ(screen.CursorRow(), 22);
  EXPECT_EQ(screen.CursorCol(), 12);
}

TEST_F(LocalCall, TheLogoWithoutColourIsThePlainPicture) {
  ASSERT_TRUE(StartFromDoorSys("John Smith", 100, 45, {}, false));
  ASSERT_TRUE(door.WaitForText(PauseText));
  door.Settle();
  const Terminal& screen = door.Console;
  EXPECT_EQ(screen.RowText(1), Padded(""));
  int version = screen.FindRow("v1.1");
  // The other rows are counted from this one, so the test stops here if the version is not on the
  // screen.
  ASSERT_GT(version, 0);
  EXPECT_EQ(ColumnOf(screen, version, "v1.1"), 16);
  EXPECT_EQ(ColumnOf(screen, version + 1, "QuarryBox"), 14);
  EXPECT_GT(screen.FindRow("OakenSOFT presents......"), 0);
  EXPECT_GT(screen.FindRow("THE ULTIMATE Download Door....."), 0);
  EXPECT_EQ(screen.RowText(23), Padded(std::string(32, ' ') + std::string(PauseText)));
  EXPECT_EQ(FirstCellNotIn(screen, 23, 33, 45, LightGray, Black), 0) << "no colours at all";
}

TEST_F(LocalCall, MainMenuShowsTitleCommandLinesAndPromptInTheirColours) {
  ASSERT_TRUE(ToMainMenu());
  door.Settle();
  const Terminal& screen = door.Console;
  ExpectTitleBar(screen);
  for (int row = 2; row < FirstMenuRow; ++row) EXPECT_EQ(screen.RowText(row), Padded(""));
  // A local logon is the sysop at the door's own keyboard: the S line is there.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(screen.RowText(FirstMenuRow + i), MenuRowText(i));
  ExpectMenuColours(screen, FirstMenuRow, 7, DarkGray, White, Cyan);
  EXPECT_EQ(screen.RowText(FirstMenuRow + 7), Padded(""));
  EXPECT_EQ(screen.RowText(PromptRow), PromptLine);
  // The prompt is a run of 23, then "[ Which ] : ": the brackets are at 24 and 32, the word starts
  // at 26, the colon is at 34, and the cursor waits at 36.
  EXPECT_EQ(screen.Fg(1, PromptRow), DarkGray);
  EXPECT_EQ(screen.Fg(24, PromptRow), DarkGray);
  EXPECT_EQ(screen.Fg(26, PromptRow), White);
  EXPECT_EQ(screen.Fg(32, PromptRow), DarkGray);
  EXPECT_EQ(screen.Fg(34, PromptRow), White);
  EXPECT_EQ(screen.CursorCol(), 36);
  EXPECT_EQ(screen.CursorRow(), PromptRow);
  EXPECT_TRUE(screen.CursorVisible());
}

TEST_F(LocalCall, CallerWithoutSysopAccessHasNoSysopLineAndSIsIgnored) {
  ASSERT_TRUE(StartFromDoorSys("John Smith", 100, 45));
  ASSERT_TRUE(PassLogo());
  door.Settle();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(door.Console.RowText(FirstMenuRow + i), MenuRowText(i));
  EXPECT_EQ(door.Console.RowText(FirstMenuRow + 6), Padded(""));
  EXPECT_EQ(door.Console.FindRow(MenuPrompt), PromptRow - 1);
  door.Console.Watch("Sysop Menu");
  // Both cases of S, and a letter that is on no menu line.
  door.Type("sSz");
  // Something that must not appear cannot be waited for, so the door gets time to react before the
  // screen is checked.
  door.Settle(Millis{700});
  EXPECT_FALSE(door.Console.Seen("Sysop Menu"));
  EXPECT_EQ(door.Console.RowText(PromptRow - 1), PromptLine) << "the prompt keeps waiting";
}

TEST_F(LocalCall, ToggleColorTwiceTurnsColourOffAndOnAgain) {
  ASSERT_TRUE(ToMainMenu());
  door.Console.Watch("] : Toggle Color");  // the echo behind the prompt
  door.Type("t");
  ASSERT_TRUE(door.WaitForSeen("] : Toggle Color"));
  const Terminal::Sighting* echo = door.Console.Seen("] : Toggle Color");
  EXPECT_EQ(echo->Row, PromptRow);
  // The sighting starts at the "]", so the echoed command begins four columns further on.
  EXPECT_EQ(door.Console.Fg(echo->Col + 4, echo->Row), Cyan);
  // The menu again, without colour: the last colour sent was light grey.
  ASSERT_TRUE(door.WaitUntil([&] {
    // The prompt was there before the key as well; the echo must also be gone before this can be
    // the new menu.
    return door.Console.RowText(PromptRow).find("Toggle") == std::string::npos &&
           door.Console.Contains(MenuPrompt);
  })) << door.Dump();
  door.Settle();
  EXPECT_EQ(door.Console.RowText(FirstMenuRow), MenuRowText(0));
  EXPECT_EQ(door.Console.Fg(20, 1), LightGray);
  EXPECT_EQ(door.Console.Bg(20, 1), Black);
  ExpectMenuColours(door.Console, FirstMenuRow, 7, LightGray, LightGray, LightGray);

  door.Type("T");
  // The menu reads the same with and without colour, so the blue title bar is the sign that it has
  // been drawn again.
  ASSERT_TRUE(door.WaitUntil([&] { return door.Console.Bg(20, 1) == Blue; })) << door.Dump();
  door.Settle();
  ExpectTitleBar(door.Console);
  ExpectMenuColours(door.Console, FirstMenuRow, 7, DarkGray, White, Cyan);
}

TEST_F(LocalCall, QuestionMarkRedrawsTheMenu) {
  ASSERT_TRUE(ToMainMenu());
  door.Console.Watch("Redraw Menu");
  door.Type("?");
  ASSERT_TRUE(door.WaitForSeen("Redraw Menu"));
  EXPECT_EQ(door.Console.Seen("Redraw Menu")->Fg, Cyan);
  // The full row is compared, so the wait lasts until the echo behind the prompt has been cleared.
  ASSERT_TRUE(door.WaitUntil([&] { return door.Console.RowText(PromptRow) == PromptLine; }))
      << door.Dump();
  EXPECT_EQ(door.Console.RowText(FirstMenuRow), MenuRowText(0));
}

TEST_F(LocalCall, HelpShowsTheCallerHelpUntilAKey) {
  ASSERT_TRUE(ToMainMenu());
  door.Console.Watch("Help!!");
  door.Type("h");
  ASSERT_TRUE(door.WaitForSeen("Help!!"));
  EXPECT_EQ(door.Console.Seen("Help!!")->Fg, Cyan);
  ASSERT_TRUE(door.WaitForText(PauseText));
  door.Settle();
  const Terminal& screen = door.Console;
  // The seven menu lines (S included for every caller), one empty line, the seven
  // explanations, two empty lines and the indented PAUSE on the window's last row.
  // The title bar's wrap takes one row more than the window has: the bar scrolls away.
  int first = screen.FindRow("[ D ]───[ Download File(s)    ]");
  ASSERT_GT(first, 0);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(screen.RowText(first + i), MenuRowText(i));
    // Unlike in the main menu, the whole line has one colour, from the start of its run to the
    // closing bracket in column 54.
    EXPECT_EQ(FirstCellNotIn(screen, first + i, 7 - i, 54, Cyan, Black), 0) << "line " << i;
  }
  const char* explanations[] = {
      "D - Download marked files, add/delete more files, change protocol, etc...",
      "L - View list of files and mark files for download.",
      "H - View this help file.",
      "T - Toggle ANSI/ASCII display.",
      "X - Download complete filelist.",
      "Q - Quit back to the BBS.",
      "S - Goto Sysop menu if seclevel is high enough."};
  EXPECT_EQ(screen.RowText(first + 7), Padded(""));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(screen.RowText(first + 8 + i), Padded(explanations[i]));
    EXPECT_EQ(screen.Fg(1, first + 8 + i), Cyan);
  }
  // The pause text stands 17 rows below the first menu line: seven lines, one empty, seven
  // explanations, two empty. With the pause on row 23, the first line is on row 6.
  EXPECT_EQ(screen.RowText(first + 15), Padded(""));
  EXPECT_EQ(screen.RowText(23), Padded(std::string(32, ' ') + std::string(PauseText)));
  EXPECT_EQ(screen.Fg(33, 23), Red);
  EXPECT_EQ(screen.Fg(34, 23), White);
  EXPECT_EQ(screen.Fg(37, 23), Blue);
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorCol(), 33) << "back where the prompt began";

  door.Type("x");
  // Help shows the same menu lines, so the return is recognised by the prompt, which the help
  // screen lacks.
  ASSERT_TRUE(door.WaitUntil([&] { return door.Console.FindRow(MenuPrompt) == PromptRow; }))
      << door.Dump();
  door.Settle();  // the prompt row may stand before the rows below it are cleared
  EXPECT_FALSE(door.Console.Contains("Goto Sysop menu"));
}

TEST_F(LocalCall, QuitShowsTheClosingScreenAndEndsWithExitCodeZero) {
  ASSERT_TRUE(ToMainMenu());
  door.Console.Watch("] : Quit to BBS");
  door.Type("Q");
  ASSERT_TRUE(door.WaitForText("Compiled : 07/05/94"));
  // Taken once the text has been noticed, a little after the door sent it, so the measured pause
  // comes out short of the full two seconds; hence the lower bound of 1500 ms.
  auto closingShown = std::chrono::steady_clock::now();
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - closingShown, Millis{1500})
      << "the door lets the caller read the last screen for two seconds";

  const Terminal& screen = door.Console;
  // The closing is written below the prompt, and its rows are counted from this line: the echo at
  // -5, two empty rows, a rule at -2, the name and notice at -1, and the second rule at +1.
  int row = screen.FindRow("Compiled : 07/05/94");
  ASSERT_GT(row, 2);
  EXPECT_EQ(screen.RowText(row - 2), Padded(Repeat("─", 50)));
  EXPECT_EQ(screen.RowText(row + 1), Padded(Repeat("─", 50)));
  EXPECT_EQ(screen.Fg(1, row - 2), DarkGray);
  EXPECT_EQ(screen.Fg(50, row + 1), DarkGray);
  EXPECT_EQ(screen.RowText(row - 1, 1, 15), "QuarryBOX v1.1 ");
  EXPECT_EQ(screen.Fg(1, row - 1), Cyan);
  // "QuarryBOX " fills ten columns, so column 11 is the start of the version; column 16 is the
  // first one after it and its blank.
  EXPECT_EQ(screen.Fg(11, row - 1), LightCyan);
  EXPECT_EQ(screen.Fg(16, row - 1), Cyan) << "the notice";
  EXPECT_EQ(screen.Fg(1, row), Cyan);
  // In "Compiled : 07/05/94" the colon is in column 10 and the date starts in column 12.
  EXPECT_EQ(screen.Fg(10, row), White);
  EXPECT_EQ(screen.Fg(12, row), LightCyan);
  EXPECT_EQ(screen.RowText(row - 5), Padded(Repeat("─", 23) + "[ Which ] : Quit to BBS"));
  EXPECT_EQ(screen.Fg(36, row - 5), Cyan) << "the echo";
  EXPECT_EQ(screen.RowText(row - 4), Padded("")) << "two empty lines before the closing";
  EXPECT_EQ(screen.RowText(row - 3), Padded(""));
  // The exit handler takes the status lines away for the BBS.
  EXPECT_EQ(screen.RowText(24), Padded(""));
  EXPECT_EQ(screen.RowText(25), Padded(""));
  EXPECT_EQ(screen.Bg(40, 24), Black);
  EXPECT_EQ(screen.Bg(40, 25), Black);
}

}  // namespace
}  // namespace e2e
