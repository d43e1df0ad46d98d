// The logo that greets every caller.
#include <array>
#include <string>

#include "door/call_state.h"
#include "door/caller_info.h"
#include "main/program.h"
#include "main/screens.h"
#include "term/door_output.h"
#include "term/prompts.h"
#include "util/text_helpers.h"

namespace {

constexpr int LogoRows = 22;
constexpr int LogoCols = 80;
// Cells from this column on belong to the right-hand picture: on the caller's screen
// they are written after the left-hand cells of the same row.
constexpr int RightPartColumn = 39;

// A cell's paint names its colour in the colour form; ' ' is a cell nothing was drawn in.
struct LogoCell {
  char Ch = ' ';
  char Paint = ' ';
};
using LogoCanvas = std::array<std::array<LogoCell, LogoCols>, LogoRows>;

// The picture keeps to SGR codes 0, 1, 30, 34, 37, 40, 44 and 47.
const char* PaintCode(char paint) {
  switch (paint) {
    case 'k': return "\x1b[0;30;47m";    // black on the grey panel
    case 'w': return "\x1b[0;1;37;47m";  // white on grey: the lit edges
    case 'b': return "\x1b[0;34;47m";    // blue on grey
    case 'B': return "\x1b[0;1;34;47m";  // light blue on grey: the lamps
    case 'K': return "\x1b[0;1;37;44m";  // white on blue: the monitor's screen
    case 'x': return "\x1b[0;1;37;40m";  // white on black: the keyboard
    case 's': return "\x1b[0;34;40m";    // blue on black: shadows and texts
    default: return "\x1b[0;37;40m";     // nothing drawn
  }
}

// Art rows use a legend so the drawing stays legible; other characters are themselves.
char Glyph(char legend) {
  switch (legend) {
    case 'r': return '\xDA';  // ┌
    case '7': return '\xBF';  // ┐
    case 'L': return '\xC0';  // └
    case 'J': return '\xD9';  // ┘
    case '-': return '\xC4';  // ─
    case '|': return '\xB3';  // │
    case '=': return '\xCD';  // ═
    case '#': return '\xDB';  // █
    case '^': return '\xDF';  // ▀
    case '_': return '\xDC';  // ▄
    case 'o': return '\xFE';  // ■
    default: return legend;
  }
}

// The desktop computer: monitor, system unit with two drives and lamps, keyboard.
struct ArtRow {
  const char* Art;
  const char* Paint;
};
constexpr int ComputerWidth = 26;
constexpr ArtRow Computer[] = {
    {"    r----------------7    ", "    kkkkkkkkkkkkkkkkkk    "},
    {"    |                |    ", "    kKKKKKKKKKKKKKKKKk    "},
    {"    |                |    ", "    kKKKKKKKKKKKKKKKKk    "},
    {"    |                |    ", "    kKKKKKKKKKKKKKKKKk    "},
    {"    L----------------J    ", "    kkkkkkkkkkkkkkkkkk    "},
    {"        __######__        ", "        kkkkkkkkkk        "},
    {"r------------------------7", "wwwwwwwwwwwwwwwwwwwwwwwwwk"},
    {"| =====  =====      o o  |", "w kkkkk  kkkkk      B B  k"},
    {"L------------------------J", "wkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"__________________________", "kkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {" ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^  ", "xxxxxxxxxxxxxxxxxxxxxxxxxx"},
    {"^^^^^^^^^^^^^^^^^^^^^^^^^^", "kkkkkkkkkkkkkkkkkkkkkkkkkk"},
};
constexpr int ScreenTextRow = 2;  // the monitor row that shows the DOS prompt
constexpr int ScreenTextColumn = 6;

constexpr bool ComputerRowsFit() {
  for (const ArtRow& art : Computer) {
    if (std::char_traits<char>::length(art.Art) != ComputerWidth) return false;
    if (std::char_traits<char>::length(art.Paint) != ComputerWidth) return false;
  }
  return true;
}
static_assert(ComputerRowsFit(), "every art row and its paint are one computer wide");

void Put(LogoCanvas& canvas, int row, int column, const std::string& text, char paint) {
  for (size_t i = 0; i < text.size(); ++i) {
    canvas[row - 1][column - 1 + i] = LogoCell{text[i], paint};
  }
}

void PutRun(LogoCanvas& canvas, int row, int column, int width, char ch, char paint) {
  Put(canvas, row, column, std::string(width, ch), paint);
}

void DrawComputer(LogoCanvas& canvas, int top, int column) {
  int row = top;
  for (const ArtRow& art : Computer) {
    for (int i = 0; i < ComputerWidth; ++i) {
      if (art.Paint[i] == ' ') continue;  // the panel shows through
      canvas[row - 1][column - 1 + i] = LogoCell{Glyph(art.Art[i]), art.Paint[i]};
    }
    ++row;
  }
  Put(canvas, top + ScreenTextRow, column + ScreenTextColumn, "C:\\>_", 'K');
}

// A grey panel with lit top and left edges and a blue shadow to the right and below.
void DrawPanel(LogoCanvas& canvas, int top, int left, int width, int height) {
  int bottom = top + height - 1;
  int right = left + width - 1;
  for (int row = top; row <= bottom; ++row) PutRun(canvas, row, left, width, ' ', 'k');
  PutRun(canvas, top, left, width, Glyph('-'), 'w');
  PutRun(canvas, bottom, left, width, Glyph('-'), 'k');
  for (int row = top; row <= bottom; ++row) {
    Put(canvas, row, left, std::string(1, Glyph('|')), 'w');
    Put(canvas, row, right, std::string(1, Glyph('|')), 'k');
  }
  Put(canvas, top, left, std::string(1, Glyph('r')), 'w');
  Put(canvas, top, right, std::string(1, Glyph('7')), 'k');
  Put(canvas, bottom, left, std::string(1, Glyph('L')), 'w');
  Put(canvas, bottom, right, std::string(1, Glyph('J')), 'k');
  for (int row = top + 1; row <= bottom; ++row) PutRun(canvas, row, right + 1, 2, Glyph('#'), 's');
  PutRun(canvas, bottom + 1, left + 2, width, Glyph('^'), 's');
}

LogoCanvas DrawLogo() {
  LogoCanvas canvas{};
  DrawPanel(canvas, 2, 2, 34, 16);
  DrawComputer(canvas, 4, 6);
  DrawPanel(canvas, 2, 41, 36, 20);
  Put(canvas, 3, 47, "OakenSOFT presents......", 'b');
  DrawComputer(canvas, 7, 46);
  Put(canvas, 19, 4, "THE ULTIMATE Download Door.....", 's');
  Put(canvas, 21, 14, "QuarryBox", 's');
  return canvas;
}

// The cells first..last of a row with a colour code wherever the paint changes.
std::string ColourCells(const std::array<LogoCell, LogoCols>& cells, int first, int last) {
  std::string text;
  char paint = 0;
  for (int x = first; x <= last; ++x) {
    if (cells[x - 1].Paint != paint) {
      paint = cells[x - 1].Paint;
      text += PaintCode(paint);
    }
    text += cells[x - 1].Ch;
  }
  return text;
}

int LastDrawn(const std::array<LogoCell, LogoCols>& cells, int first, int last) {
  for (int x = last; x >= first; --x) {
    if (cells[x - 1].Paint != ' ') return x;
  }
  return first - 1;
}

int FirstDrawn(const std::array<LogoCell, LogoCols>& cells, int first, int last) {
  for (int x = first; x <= last; ++x) {
    if (cells[x - 1].Paint != ' ') return x;
  }
  return last + 1;
}

// A row holding right-hand cells is two lines: the left cells and a cursor-up, so that
// the line end comes back to the start of the same row, then a cursor-forward to the
// right-hand cells.
void SendColourRow(const std::array<LogoCell, LogoCols>& cells) {
  std::string left = ColourCells(cells, 1, LastDrawn(cells, 1, RightPartColumn - 1));
  int first = FirstDrawn(cells, RightPartColumn, LogoCols);
  if (first > LogoCols) {
    DoorWriteLn(left);
    return;
  }
  DoorWriteLn(left + "\x1b[A");
  int last = LastDrawn(cells, first, LogoCols);
  DoorWriteLn("\x1b[" + NumberToText(first - 1) + "C" + ColourCells(cells, first, last));
}

std::string PlainRow(const std::array<LogoCell, LogoCols>& cells) {
  std::string text;
  for (const LogoCell& cell : cells) text += cell.Ch;
  return text.substr(0, LastDrawn(cells, 1, LogoCols));
}

void ShowColourLogo() {
  for (const auto& cells : DrawLogo()) SendColourRow(cells);
  DoorWrite("\x1b[0m\x1b[255D");
  ColorWhite();
  DoorGotoXY(16, 20);
  DoorWrite(ProgramVersion);
  DoorGotoXY(12, 22);
  PausePrompt();
}

void ShowPlainLogo() {
  LogoCanvas canvas = DrawLogo();
  Put(canvas, 20, 16, ProgramVersion, 's');
  for (const auto& cells : canvas) DoorWriteLn(PlainRow(cells));
  PagePause();
}

}  // namespace

void ShowLogo() {
  DoorClearScreenWhite();
  if (CallerInfo.AnsiEnabled) {
    ShowColourLogo();
  } else {
    ShowPlainLogo();
  }
}
