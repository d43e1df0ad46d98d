#pragma once
// What both terminal backends do alike: cells turned into the terminal's bytes, with the
// cursor moved only where it does not stand already and the attribute changed only
// where the terminal draws in another. A backend fills in the strings of its terminal.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/console.h"

// Its strings, some 100 KB, are made by ResetCellWriter, not with the writer: each
// backend's writer is a global, and the door's start would build both when it draws
// through one or none.
struct CellWriter {
  std::vector<std::string> Glyph;  // each character's bytes, 256
  std::vector<std::string> Look;   // from any attribute to this one, 256
  // Where the terminal sets colours on their own: an attribute's video attributes (bold,
  // blink ...) as a number, and its two colours. Between two attributes of the same
  // video attributes only the colours that differ are sent.
  int Video[256] = {};
  std::vector<std::string> Fore, Back;  // 256 each
  bool Blank[256] = {};    // the attribute shows every character as a blank
  // The bytes that put the cursor at (x, y), 0-based.
  std::string (*FormatMove)(int x, int y) = nullptr;
  // Moving the cursor keeps the attribute; else it is reset (with Reset) first.
  bool MoveKeepsLook = true;
  std::string Reset;
  // Writing the terminal's last cell scrolls it (automatic margins): LastCell draws that
  // cell some other way, or it stays as it is when there is none.
  bool LastCellScrolls = true;
  void (*LastCell)(CellWriter& w, int y, const ScreenCell* row) = nullptr;

  std::string Out;     // the frame being drawn
  int Attr = -1;       // the attribute the terminal draws in; -1 unknown
  int X = -1, Y = -1;  // where the terminal's cursor stands; -1 unknown
  int Rows = ScreenRows, Cols = ScreenCols;  // until the terminal says otherwise
  std::vector<std::string> Moves;  // FormatMove's answers for every cell, kept once asked
};

// Starts again from nothing: the strings are to be filled in.
void ResetCellWriter(CellWriter& w);
// Glyphs in UTF-8 when utf8, else as the code page 437 byte where that is a glyph.
void PrepareCellGlyphs(CellWriter& w, bool utf8);
// What the terminal shows is unknown (after a clear, or an outside program).
void ForgetTerminalState(CellWriter& w);
void MoveCursor(CellWriter& w, int x, int y);
void DrawInLook(CellWriter& w, uint8_t attr);
// The glyph of one cell in its attribute, where the cursor stands (column x).
void WriteCell(CellWriter& w, int x, ScreenCell cell);
// Cells x..x+n-1 of row y; row is the whole row as the terminal is to show it, its other
// cells shown already.
void PutCells(CellWriter& w, int y, const ScreenCell* row, int x, int n);
// The frame drawn so far goes on to the terminal.
void SendCells(CellWriter& w);
// The terminal has rows x cols cells now.
void ResizeCells(CellWriter& w, int rows, int cols);
