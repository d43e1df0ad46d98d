// Video memory and the text window: the part of the console the door draws through.
#include "platform/console/console.h"

#include "platform/console/console_internal.h"

namespace {

ScreenCell Video[ScreenRows * ScreenCols];
// The window's corners are inclusive, 1-based screen coordinates. The cursor stays inside them,
// which keeps CellAt, which checks no bounds, within Video.
int WinX1 = 1, WinY1 = 1, WinX2 = ScreenCols, WinY2 = ScreenRows;
int CursorX = 1, CursorY = 1;  // screen coordinates
uint16_t CursorShape = 0x0607;  // the colour adapter's underline cursor

// Cells lie row by row: (1, 1) is index 0 and (1, 2) is index ScreenCols.
ScreenCell& CellAt(int x, int y) { return Video[(y - 1) * ScreenCols + (x - 1)]; }

void BlankRow(int y, int x1, int x2, uint8_t attr) {
  for (int x = x1; x <= x2; ++x) CellAt(x, y) = {' ', attr};
  MarkRowsChanged(y, y);
}

void ScrollWindowUp(uint8_t attr) {
  // Top row first, so that each row is read before it is overwritten; columns outside the window
  // stay put.
  for (int y = WinY1; y < WinY2; ++y)
    for (int x = WinX1; x <= WinX2; ++x) CellAt(x, y) = CellAt(x, y + 1);
  MarkRowsChanged(WinY1, WinY2);
  BlankRow(WinY2, WinX1, WinX2, attr);
}

// The column is kept; on the window's bottom row the text moves up instead of the cursor.
void LineFeed(uint8_t attr) {
  if (CursorY < WinY2)
    ++CursorY;
  else
    ScrollWindowUp(attr);
}

}  // namespace

ScreenCell* VideoMemory() { return Video; }

// Writes through VideoMemory's pointer mark no rows, so the renderer learns of them only through
// this.
void VideoMemoryChanged() { MarkRowsChanged(1, ScreenRows); }

void SetTextWindow(int x1, int y1, int x2, int y2) {
  // A window that does not fit changes nothing, not even the cursor.
  if (x1 < 1 || y1 < 1 || x2 > ScreenCols || y2 > ScreenRows || x1 > x2 || y1 > y2) return;
  WinX1 = x1;
  WinY1 = y1;
  WinX2 = x2;
  WinY2 = y2;
  CursorX = x1;
  CursorY = y1;
  MarkCursorChanged();
}

void GetTextWindow(int& x1, int& y1, int& x2, int& y2) {
  x1 = WinX1;
  y1 = WinY1;
  x2 = WinX2;
  y2 = WinY2;
}

// Relative to the window: with WinX1 at 10, CursorX 12 gives 3.
int WhereX() { return CursorX - WinX1 + 1; }
int WhereY() { return CursorY - WinY1 + 1; }

void GotoXY(int x, int y) {
  int sx = WinX1 + x - 1, sy = WinY1 + y - 1;
  if (x < 1 || y < 1 || sx > WinX2 || sy > WinY2) return;
  CursorX = sx;
  CursorY = sy;
  MarkCursorChanged();
}

void ConsoleWriteChar(uint8_t ch, uint8_t attr) {
  switch (ch) {
    case 13:
      CursorX = WinX1;
      break;
    case 10:
      LineFeed(attr);
      break;
    case 8:
      // Backspace only moves, erasing nothing, and stops at the window's left edge.
      if (CursorX > WinX1) --CursorX;
      break;
    case 7:
      Beep();
      break;
    default:
      CellAt(CursorX, CursorY) = {ch, attr};
      MarkRowsChanged(CursorY, CursorY);
      // The wrap comes at once, so filling the window's bottom right cell scrolls it.
      if (++CursorX > WinX2) {
        CursorX = WinX1;
        LineFeed(attr);
      }
  }
  MarkCursorChanged();
}

void ConsoleWrite(std::string_view text, uint8_t attr) {
  for (char c : text) ConsoleWriteChar(static_cast<uint8_t>(c), attr);
}

void ClearWindow(uint8_t attr) {
  for (int y = WinY1; y <= WinY2; ++y) BlankRow(y, WinX1, WinX2, attr);
  CursorX = WinX1;
  CursorY = WinY1;
  MarkCursorChanged();
}

// Blanks the cursor's own cell too; the cursor stays.
void ClearToEol(uint8_t attr) { BlankRow(CursorY, CursorX, WinX2, attr); }

uint16_t GetCursorShape() { return CursorShape; }

void SetCursorShape(uint16_t shape) {
  CursorShape = shape;
  MarkCursorChanged();
}

void ScreenCursor(int& x, int& y, bool& visible) {
  x = CursorX;
  y = CursorY;
  // Bit 0x2000 hides the cursor; 0x0607 has it clear, so that shape shows.
  visible = (CursorShape & 0x2000) == 0;
}
