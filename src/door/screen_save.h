#pragma once
#include <cstdint>

#include "term/pc_color.h"

// Copies of the local screen, and the repaint that gives the caller back the screen a
// sysop function interrupted.

constexpr int ScreenBytes = 80 * 25 * 2;

// The rectangle of columns x1..x2, rows y1..y2 (1-based, inclusive), moved cell by cell
// (character, attribute) between video memory and buffer, packed row after row.
void SaveScreenRect(int x1, int y1, int x2, int y2, uint8_t* buffer);
void RestoreScreenRect(int x1, int y1, int x2, int y2, const uint8_t* buffer);

// The whole screen with the cursor and colours in force when it was taken.
struct SavedScreen {
  uint8_t Cells[ScreenBytes] = {};
  int Column = 1, Row = 1;
  PcColor Foreground = PcColor::LightGray, Background = PcColor::Black;
};

void KeepScreen(SavedScreen& saved);
// Clears both screens and sends rows 1..23 again in their colours, then puts the
// cursor and colours back.
void ResendScreen(const SavedScreen& saved);
