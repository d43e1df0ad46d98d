// The drawing both terminal backends share.
#include "platform/console/console_cells.h"

#include "platform/console/console_backend.h"
#include "platform/console/console_tty.h"
#include "platform/console/cp437.h"

namespace {

// Without a UTF-8 locale the terminal is taken to show code page 437 as the door's
// callers' do; control codes would act rather than show.
std::string Cp437Glyph(uint8_t b) {
  char32_t u = Cp437ToUnicode(b);
  if (u < 0x80) return std::string(1, static_cast<char>(u));
  return std::string(1, b >= 0x80 ? static_cast<char>(b) : '?');
}

const std::string& MoveText(CellWriter& w, int x, int y) {
  static std::string outside;
  if (x < 0 || y < 0 || x >= ScreenCols || y >= ScreenRows) return outside = w.FormatMove(x, y);
  std::string& kept = w.Moves[y * ScreenCols + x];
  if (kept.empty()) kept = w.FormatMove(x, y);
  return kept;
}

bool IsLastCell(const CellWriter& w, int x, int y) { return x == w.Cols - 1 && y == w.Rows - 1; }

// The cells from the cursor to x on its row, written again, where that is shorter than a
// move: they must be in the attribute the terminal draws in now.
bool WriteGapOver(CellWriter& w, int y, const ScreenCell* row, int x) {
  if (y != w.Y || w.X < 0 || w.X >= x) return false;
  size_t bytes = 0, move = MoveText(w, x, y).size();
  for (int i = w.X; i < x; ++i) {
    if (row[i].Attr != w.Attr) return false;
    bytes += w.Blank[row[i].Attr] ? 1 : w.Glyph[row[i].Ch].size();
    if (bytes >= move) return false;
  }
  for (int i = w.X; i < x; ++i) WriteCell(w, i, row[i]);
  return true;
}

}  // namespace

void ResetCellWriter(CellWriter& w) {
  w.FormatMove = nullptr;
  w.MoveKeepsLook = w.LastCellScrolls = true;
  w.Reset.clear();
  w.LastCell = nullptr;
  for (auto* strings : {&w.Glyph, &w.Look, &w.Fore, &w.Back}) strings->assign(256, {});
  for (int& video : w.Video) video = 0;
  for (bool& blank : w.Blank) blank = false;
  w.Moves.assign(ScreenRows * ScreenCols, {});
  w.Out.clear();
  w.Rows = ScreenRows;
  w.Cols = ScreenCols;
  ForgetTerminalState(w);
}

void PrepareCellGlyphs(CellWriter& w, bool utf8) {
  for (int b = 0; b < 256; ++b) {
    w.Glyph[b].clear();
    if (utf8)
      AppendUtf8(w.Glyph[b], CellGlyph(static_cast<uint8_t>(b)));
    else
      w.Glyph[b] = Cp437Glyph(static_cast<uint8_t>(b));
  }
}

void ForgetTerminalState(CellWriter& w) { w.Attr = w.X = w.Y = -1; }

void MoveCursor(CellWriter& w, int x, int y) {
  if (x == w.X && y == w.Y) return;
  if (!w.MoveKeepsLook && w.Attr >= 0) {
    w.Out += w.Reset;
    w.Attr = -1;
  }
  w.Out += MoveText(w, x, y);
  w.X = x;
  w.Y = y;
}

void DrawInLook(CellWriter& w, uint8_t attr) {
  if (attr == w.Attr) return;
  if (w.Attr >= 0 && !w.Fore[attr].empty() && w.Video[w.Attr] == w.Video[attr]) {
    if (w.Fore[w.Attr] != w.Fore[attr]) w.Out += w.Fore[attr];
    if (w.Back[w.Attr] != w.Back[attr]) w.Out += w.Back[attr];
  } else {
    w.Out += w.Look[attr];
  }
  w.Attr = attr;
}

void WriteCell(CellWriter& w, int x, ScreenCell cell) {
  DrawInLook(w, cell.Attr);
  if (w.Blank[cell.Attr])
    w.Out += ' ';
  else
    w.Out += w.Glyph[cell.Ch];
  // In the last column the terminals differ: the cursor waits there or has wrapped.
  w.X = x + 1 < w.Cols ? x + 1 : -1;
}

void PutCells(CellWriter& w, int y, const ScreenCell* row, int x, int n) {
  for (int end = x + n; x < end; ++x) {
    if (w.LastCellScrolls && IsLastCell(w, x, y)) {
      if (w.LastCell) w.LastCell(w, y, row);
      continue;
    }
    if (!WriteGapOver(w, y, row, x)) MoveCursor(w, x, y);
    WriteCell(w, x, row[x]);
  }
}

void SendCells(CellWriter& w) {
  QueueConsoleOutput(w.Out);
  w.Out.clear();
}

void ResizeCells(CellWriter& w, int rows, int cols) {
  w.Rows = rows;
  w.Cols = cols;
}
