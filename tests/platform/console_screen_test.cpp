// The text window over video memory, as the door draws through it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/console/console.h"

namespace {

// A 5 x 3 window at columns 11-15, rows 3-5, holding ABCDE / FGHIJ / KLMNO, inside a
// screen of dots in attribute 7. Rows 2-6, columns 10-16 show the window and its
// surroundings.
void SetUpScreen() {
  // Video memory is filled directly, past the window, so the dots also cover the cells around it.
  // The small window is set last, after the contents are in place.
  SetTextWindow(1, 1, ScreenCols, ScreenRows);
  for (int i = 0; i < ScreenCols * ScreenRows; ++i) VideoMemory()[i] = {'.', 7};
  const char* rows[] = {"ABCDE", "FGHIJ", "KLMNO"};
  // Window row y lies on screen row y + 3, which is index y + 2, and column 11 is index 10. 'A' is
  // therefore cell 2 * ScreenCols + 10.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) VideoMemory()[(y + 2) * ScreenCols + 10 + x] = {uint8_t(rows[y][x]), 7};
  SetTextWindow(11, 3, 15, 5);
}

// Takes a screen row counted from 1 and includes one column on either side of the window. On a
// fresh screen row 3 reads ".ABCDE.".
std::string Around(int y) {
  std::string text;
  for (int x = 10; x <= 16; ++x) text += static_cast<char>(VideoMemory()[(y - 1) * ScreenCols + x - 1].Ch);
  return text;
}

uint8_t AttrAt(int x, int y) { return VideoMemory()[(y - 1) * ScreenCols + x - 1].Attr; }

// X and Y are screen positions, so a check can also name a cell outside the window.
struct AttrCheck {
  int X, Y;
  uint8_t Attr;
};

// The expected cursor is relative to the window, unlike the rows and attributes, which use screen
// positions.
struct WindowCase {
  const char* Name;
  std::function<void()> Act;
  int WhereX, WhereY;
  std::vector<std::string> Rows;  // screen rows 2-6, columns 10-16
  std::vector<AttrCheck> Attrs;
};

const std::string Edge = ".......";

}  // namespace

// In the scrolling case x and y fill columns 4 and 5 of the last row, the wrap moves the window
// up, and z lands in column 1 of the new row. Screen cell (12,5) then has attribute 0x1E, while
// (16,5) outside keeps 7.
TEST(ConsoleScreen, TextWindowOperations) {
  const WindowCase cases[] = {
      {"wraps at the window's right edge", [] { GotoXY(4, 1); ConsoleWrite("xyz", 7); }, 2, 2,
       {Edge, ".ABCxy.", ".zGHIJ.", ".KLMNO.", Edge}, {}},
      {"scrolls only the window, blank row in the writing colour",
       [] { GotoXY(4, 3); ConsoleWrite("xyz", 0x1E); }, 2, 3,
       {Edge, ".FGHIJ.", ".KLMxy.", ".z    .", Edge}, {{12, 5, 0x1E}, {16, 5, 7}}},
      {"CR LF on the last row scrolls", [] { GotoXY(3, 3); ConsoleWrite("\r\n", 7); }, 1, 3,
       {Edge, ".FGHIJ.", ".KLMNO.", ".     .", Edge}, {}},
      {"writing the last cell wraps and scrolls", [] { GotoXY(5, 3); ConsoleWrite("!", 7); }, 1, 3,
       {Edge, ".FGHIJ.", ".KLMN!.", ".     .", Edge}, {}},
      {"BS moves left without erasing and stops at column 1",
       [] { GotoXY(2, 2); ConsoleWrite("\b\b\bq", 7); }, 2, 2,
       {Edge, ".ABCDE.", ".qGHIJ.", ".KLMNO.", Edge}, {}},
      {"BEL draws nothing", [] { GotoXY(2, 1); ConsoleWrite("\a", 7); }, 2, 1,
       {Edge, ".ABCDE.", ".FGHIJ.", ".KLMNO.", Edge}, {}},
      {"GotoXY outside the window is ignored",
       [] { GotoXY(3, 2); GotoXY(6, 1); GotoXY(1, 4); GotoXY(0, 1); GotoXY(1, 0); }, 3, 2,
       {Edge, ".ABCDE.", ".FGHIJ.", ".KLMNO.", Edge}, {}},
      {"a window beyond the screen is refused", [] { SetTextWindow(10, 1, 81, 5); GotoXY(5, 3); }, 5, 3,
       {Edge, ".ABCDE.", ".FGHIJ.", ".KLMNO.", Edge}, {}},
      {"ClearToEol stops at the window's edge", [] { GotoXY(3, 2); ClearToEol(0x1F); }, 3, 2,
       {Edge, ".ABCDE.", ".FG   .", ".KLMNO.", Edge}, {{13, 4, 0x1F}, {15, 4, 0x1F}, {16, 4, 7}}},
      {"ClearWindow blanks the window and homes the cursor",
       [] { GotoXY(4, 2); ClearWindow(0x70); }, 1, 1,
       {Edge, ".     .", ".     .", ".     .", Edge}, {{11, 3, 0x70}, {15, 5, 0x70}, {10, 3, 7}}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case starts from a fresh screen and window, so none depends on the order of the table.
    SetUpScreen();
    c.Act();
    EXPECT_EQ(WhereX(), c.WhereX);
    EXPECT_EQ(WhereY(), c.WhereY);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Around(i + 2), c.Rows[i]) << "screen row " << i + 2;
    for (const AttrCheck& a : c.Attrs) EXPECT_EQ(AttrAt(a.X, a.Y), a.Attr) << a.X << "," << a.Y;
  }
  // The window is shared by the whole process, so it is given back at full size for whatever runs
  // next.
  SetTextWindow(1, 1, ScreenCols, ScreenRows);
}
