/*
 * Sets up the local screen and reads it back from video memory, where the cells lie row by row,
 * ScreenCols to a row. Coordinates count from 1, so 1 is taken off before indexing.
 */
#include "support/local_screen.h"

#include "platform/console/console.h"
#include "term/ansi_emulator.h"

void ResetLocalScreen() {
  // The window is opened to the full screen first, so that clearing also reaches the rows below
  // 23.
  SetTextWindow(1, 1, ScreenCols, ScreenRows);
  ClearWindow(7);
  SetTextWindow(1, 1, ScreenCols, 23);
  ResetEmulator();
}

std::string ScreenRowText(int y) {
  std::string row;
  const ScreenCell* cells = VideoMemory() + (y - 1) * ScreenCols;
  for (int x = 0; x < ScreenCols; ++x) row += static_cast<char>(cells[x].Ch);
  return row;
}

std::string Row(int y) {
  std::string row = ScreenRowText(y);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

uint8_t ScreenAttrAt(int x, int y) { return VideoMemory()[(y - 1) * ScreenCols + (x - 1)].Attr; }
