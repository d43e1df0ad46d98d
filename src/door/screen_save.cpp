// Screen copies and the repaint after chat or the shell.
#include "door/screen_save.h"

#include <string>

#include "door/caller_info.h"
#include "platform/console/console.h"
#include "term/door_output.h"

namespace {

constexpr int ResentRows = 23;
// Row 23 stops short of its last two columns: writing column 80 there would scroll both
// screens.
constexpr int LastRowColumns = 78;
constexpr size_t MaxWrite = 255;

bool InsideScreen(int x1, int y1, int x2, int y2) {
  return x1 >= 1 && y1 >= 1 && x2 <= ScreenCols && y2 <= ScreenRows && x1 <= x2 && y1 <= y2;
}

// Collects a row's bytes so that they go out in a few writes, each within the bound.
struct PendingText {
  std::string Text;
  void Add(const std::string& piece) {
    // Flushing before the append keeps a piece whole, so a colour code is never split between two
    // writes: with 250 bytes held, a piece of 8 sends the 250 first.
    if (Text.size() + piece.size() > MaxWrite) Flush();
    Text += piece;
  }
  void Flush() {
    if (!Text.empty()) DoorWrite(Text);
    Text.clear();
  }
};

}  // namespace

// The buffer needs two bytes per cell, 4000 for a full 80 by 25 screen. A rectangle outside the
// screen leaves it untouched.
void SaveScreenRect(int x1, int y1, int x2, int y2, uint8_t* buffer) {
  if (!InsideScreen(x1, y1, x2, y2)) return;
  const ScreenCell* video = VideoMemory();
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const ScreenCell& cell = video[(y - 1) * ScreenCols + (x - 1)];
      *buffer++ = cell.Ch;
      *buffer++ = cell.Attr;
    }
}

void RestoreScreenRect(int x1, int y1, int x2, int y2, const uint8_t* buffer) {
  if (!InsideScreen(x1, y1, x2, y2)) return;
  ScreenCell* video = VideoMemory();
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      ScreenCell& cell = video[(y - 1) * ScreenCols + (x - 1)];
      cell.Ch = *buffer++;
      cell.Attr = *buffer++;
    }
  VideoMemoryChanged();
}

// The colours in force are kept apart from the cells, whose attributes tell only how each
// character was drawn. DosShell calls this before its own message, which therefore stays out of
// the copy.
void KeepScreen(SavedScreen& saved) {
  saved.Column = WhereX();
  saved.Row = WhereY();
  saved.Foreground = DoorForeground();
  saved.Background = DoorBackground();
  SaveScreenRect(1, 1, ScreenCols, ScreenRows, saved.Cells);
}

void ResendScreen(const SavedScreen& saved) {
  DoorSetColor(saved.Foreground, saved.Background);
  DoorClearScreen();
  uint8_t lastAttr = 0;
  PendingText out;
  // No line breaks are sent: a full row reaches the next one by wrapping at the last column.
  for (int y = 1; y <= ResentRows; ++y) {
    int columns = y == ResentRows ? LastRowColumns : ScreenCols;
    const uint8_t* cell = saved.Cells + (y - 1) * ScreenCols * 2;
    for (int x = 0; x < columns; ++x, cell += 2) {
      // A colour code goes out only where the attribute changes, so a run of equal cells costs one
      // code.
      if (CallerInfo.AnsiEnabled && cell[1] != lastAttr) {
        out.Add(AnsiColorCode(cell[1]));
        lastAttr = cell[1];
      }
      out.Add(std::string(1, static_cast<char>(cell[0])));
    }
  }
  // PendingText does not flush itself when destroyed; without this the end of the screen would be
  // lost.
  out.Flush();
  DoorSetColor(saved.Foreground, saved.Background);
  DoorWrite(" \b");
  DoorGotoXY(saved.Column, saved.Row);
}
